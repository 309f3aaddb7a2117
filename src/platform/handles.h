// One move-only owner per kind of Win32 handle. Copying does not compile; moving hands the
// handle over; destruction releases it with the function that kind of handle needs.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <unknwn.h>

namespace sonvista::win {

template <class Traits>
class Unique {
  public:
    using Handle = typename Traits::Handle;

    Unique() noexcept = default;
    explicit Unique(Handle h) noexcept : h_(h) {}
    Unique(Unique&& other) noexcept : h_(other.release()) {}
    Unique& operator=(Unique&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    ~Unique() { reset(); }

    Handle get() const noexcept { return h_; }
    explicit operator bool() const noexcept { return h_ != Traits::Empty(); }
    Handle release() noexcept {
        Handle h = h_;
        h_ = Traits::Empty();
        return h;
    }
    void reset(Handle h = Traits::Empty()) noexcept {
        if (h_ != Traits::Empty()) Traits::Free(h_);
        h_ = h;
    }

  private:
    Handle h_ = Traits::Empty();
};

namespace traits {
struct File {  // CreateFile's failure value is INVALID_HANDLE_VALUE, not null
    using Handle = HANDLE;
    static Handle Empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void Free(Handle h) noexcept { CloseHandle(h); }
};
struct Find {  // FindFirstFile's failure value is INVALID_HANDLE_VALUE too
    using Handle = HANDLE;
    static Handle Empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void Free(Handle h) noexcept { FindClose(h); }
};
// A handle whose failure value is null, freed by FreeFn: the API function itself.
template <class H, auto FreeFn>
struct Null {
    using Handle = H;
    static constexpr Handle Empty() noexcept { return nullptr; }
    static void Free(Handle h) noexcept { FreeFn(h); }
};
// A COM interface pointer: the owner holds one reference.
template <class T>
struct Com {
    using Handle = T*;
    static constexpr Handle Empty() noexcept { return nullptr; }
    static void Free(Handle h) noexcept { h->Release(); }
};
}  // namespace traits

using OwnedFile = Unique<traits::File>;
using OwnedFind = Unique<traits::Find>;
using OwnedIcon = Unique<traits::Null<HICON, DestroyIcon>>;
using OwnedImageList = Unique<traits::Null<HIMAGELIST, ImageList_Destroy>>;
using OwnedFont = Unique<traits::Null<HFONT, DeleteObject>>;
using OwnedBitmap = Unique<traits::Null<HBITMAP, DeleteObject>>;
using OwnedBrush = Unique<traits::Null<HBRUSH, DeleteObject>>;
using OwnedMenu = Unique<traits::Null<HMENU, DestroyMenu>>;
using OwnedGlobal = Unique<traits::Null<HGLOBAL, GlobalFree>>;
// The file list a drop hands to its window: the window owns it until DragFinish.
using OwnedDrop = Unique<traits::Null<HDROP, DragFinish>>;
using OwnedModule = Unique<traits::Null<HMODULE, FreeLibrary>>;
template <class T>
using OwnedCom = Unique<traits::Com<T>>;

}  // namespace sonvista::win
