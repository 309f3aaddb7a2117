/*
 * Creates child controls inside a form and tells the form which control has the focus.
 * CreateControl scales the layout bounds to screen pixels, then creates either a hooked window,
 * whose messages then pass through WndProc, or a plain one, and gives it the application's font.
 * WndProc records the control with its form on WM_SETFOCUS, so the form can give the focus back to
 * it when it is activated again.
 */
#include "ui/controls.h"

#include <uxtheme.h>

#include "ui/application.h"

namespace sonvista::ui {

void TWinControl::CreateControl(TForm& parent, const char* className, const char* text, DWORD style,
                                DWORD exStyle, const TBounds& bounds, int id, bool hooked) {
    form_ = &parent;
    const int left = Application.Scale(bounds.Left);
    const int top = Application.Scale(bounds.Top);
    const int width = Application.Scale(bounds.Width);
    const int height = Application.Scale(bounds.Height);
    // For a child window CreateWindowEx takes the control id in the menu parameter, so the int is
    // widened to pointer size and passed as an HMENU.
    const auto menuOrId = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
    style |= WS_CLIPSIBLINGS;  // a control that overlaps another never paints over it
    if (hooked) {
        CreateHookedWindow(className, exStyle, text, style, left, top, width, height,
                           parent.Handle(), menuOrId);
    } else {
        CreatePlainWindow(className, exStyle, text, style, left, top, width, height,
                          parent.Handle(), menuOrId);
    }
    SendMessageA(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(Application.Font()), FALSE);
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    // Unlike CreateControl, nothing is scaled here: the values are already screen pixels.
    SetWindowPos(Handle(), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::UseClassicLook(HWND control) {
    // A class list that names no class: the control finds no theme data.
    SetWindowTheme(control, L" ", L" ");
}

LRESULT TWinControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // form_ stays null until CreateControl has run, so a control created some other way never
    // reports its focus.
    if (msg == WM_SETFOCUS && form_) form_->ControlFocused(Handle());
    return DefaultHandler(msg, wParam, lParam);
}

}  // namespace sonvista::ui
