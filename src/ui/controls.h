// The base of the child controls: a window inside a form, placed by the layout rule.
#pragma once

#include <windows.h>

#include "ui/forms.h"

namespace sonvista::ui {

class TWinControl : public TWindow {
  public:
    // Position and size inside the parent's client area, in pixels of this screen.
    void SetBounds(int left, int top, int width, int height);

  protected:
    TWinControl() = default;

    // Creates the control in `parent` at `bounds` (layout units, scaled here) with the
    // application's font. A hooked control sees its own messages through WndProc.
    void CreateControl(TForm& parent, const char* className, const char* text, DWORD style,
                       DWORD exStyle, const TBounds& bounds, int id, bool hooked);

    // Tells the form when this control gains the focus, then lets the control have the message.
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    TForm* Form() const noexcept { return form_; }

    // Draws a common control without visual styles. Without a common-controls 6 manifest
    // Windows draws them so anyway; Wine would give them its theme.
    static void UseClassicLook(HWND control);

  private:
    TForm* form_ = nullptr;
};

}  // namespace sonvista::ui
