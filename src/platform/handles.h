// One move-only owner per kind of Win32 handle. Copying does not compile; moving hands the
// handle over; destruction releases it with the function that kind of handle needs.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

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
template <class H, auto FreeFn>
struct Null {
    using Handle = H;
    static constexpr Handle Empty() noexcept { return nullptr; }
    static void Free(Handle h) noexcept { FreeFn(h); }
};
inline void DeleteGdiObject(HGDIOBJ h) noexcept {
    DeleteObject(h);
}
inline void FreeGlobal(HGLOBAL h) noexcept {
    GlobalFree(h);
}
inline void DestroyImageList(HIMAGELIST h) noexcept {
    ImageList_Destroy(h);
}
inline void DestroyIconHandle(HICON h) noexcept {
    DestroyIcon(h);
}
inline void DestroyMenuHandle(HMENU h) noexcept {
    DestroyMenu(h);
}
inline void DestroyWindowHandle(HWND h) noexcept {
    DestroyWindow(h);
}
inline void FinishDrop(HDROP h) noexcept {
    DragFinish(h);
}
}  // namespace traits

using OwnedFile = Unique<traits::File>;
using OwnedIcon = Unique<traits::Null<HICON, traits::DestroyIconHandle>>;
using OwnedImageList = Unique<traits::Null<HIMAGELIST, traits::DestroyImageList>>;
using OwnedFont = Unique<traits::Null<HFONT, traits::DeleteGdiObject>>;
using OwnedBitmap = Unique<traits::Null<HBITMAP, traits::DeleteGdiObject>>;
using OwnedMenu = Unique<traits::Null<HMENU, traits::DestroyMenuHandle>>;
using OwnedGlobal = Unique<traits::Null<HGLOBAL, traits::FreeGlobal>>;
using OwnedWindow = Unique<traits::Null<HWND, traits::DestroyWindowHandle>>;
// The file list a drop hands to its window: the window owns it until DragFinish.
using OwnedDrop = Unique<traits::Null<HDROP, traits::FinishDrop>>;

}  // namespace sonvista::win
