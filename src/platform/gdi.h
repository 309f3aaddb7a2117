// Scoped drawing state: a window's device context, a memory device context, and an object
// selected into a device context. Each gives back what it took when it goes out of scope.
#pragma once

#include <windows.h>

#include "platform/handles.h"

namespace sonvista::win {

// A memory device context from CreateCompatibleDC, deleted with DeleteDC.
using OwnedMemoryDC = Unique<traits::Null<HDC, DeleteDC>>;

// The device context GetDC gives for a window (null: the screen), released to that window.
class WindowDC {
  public:
    explicit WindowDC(HWND window) noexcept : window_(window), dc_(GetDC(window)) {}
    ~WindowDC() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;

    HDC get() const noexcept { return dc_; }
    explicit operator bool() const noexcept { return dc_ != nullptr; }

  private:
    HWND window_;
    HDC dc_;
};

// An object selected into a device context for as long as this lives; then the object it
// replaced is selected again. A null object selects nothing.
class SelectedObject {
  public:
    SelectedObject(HDC dc, HGDIOBJ object) noexcept
        : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}
    ~SelectedObject() {
        if (previous_) SelectObject(dc_, previous_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

  private:
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace sonvista::win
