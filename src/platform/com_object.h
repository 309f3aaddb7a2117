// The IUnknown part of the program's own COM objects.
#pragma once

#include <windows.h>

#include <unknwn.h>

namespace sonvista::win {

// A COM object implementing `Interface` (and `Also`, interfaces it derives from): its reference
// count, whose last Release deletes it, and QueryInterface for IUnknown and those interfaces.
// It is made with one reference, the maker's.
template <class Interface, class... Also>
class ComObject : public Interface {
  public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(Interface) ||
            ((iid == __uuidof(Also)) || ...)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&references_));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

  protected:
    ComObject() = default;
    virtual ~ComObject() = default;

  private:
    LONG references_ = 1;
};

}  // namespace sonvista::win
