/*
 * Wraps Win32 windows in TWindow objects and builds forms on them. A window of one of our own
 * classes stores its object in GWLP_USERDATA at WM_NCCREATE and reaches it through Thunk. A window
 * of a system class is hooked with SetWindowSubclass and reaches it through SubclassThunk. Both
 * pass each message to Route, which calls the virtual WndProc and hands any exception to
 * Application.HandleException. The link is cut at WM_NCDESTROY, or earlier by Unroute when the
 * object goes first. TForm adds creation from TFormParams, reflection of control notifications
 * back to the controls, focus restoring and a nested modal loop.
 */
#include "ui/forms.h"

#include <commctrl.h>

#include <exception>

#include "ui/application.h"

namespace sonvista::ui {

namespace {

// SetWindowSubclass keys a hook by procedure and id, so RemoveWindowSubclass must be given this
// same pair with SubclassThunk.
constexpr UINT_PTR kSubclassId = 1;
constexpr const char* kDialogClass = "#32770";

// A class is registered once per instance: when the name is already known the function returns at
// once, and the icons passed on later calls are ignored.
void RegisterOwnClass(const char* ansiName, WNDPROC proc, HICON icon, HICON smallIcon) {
    const HINSTANCE instance = Application.Instance();
    const std::wstring className = WideOf(ansiName);
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(instance, className.c_str(), &existing)) return;

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hIconSm = smallIcon;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A system colour index plus one is the value a class background takes in place of a brush
    // handle.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = className.c_str();
    if (!RegisterClassExW(&wc)) throw Exception("Error creating window class");
}

}  // namespace

// Converts in two passes with the ANSI code page: the first asks for the length including the
// terminator, the second fills the buffer. A result of 1 (only the terminator) or 0 (failure)
// gives an empty string. Example: "Ab" gives n = 3, a buffer of 3, and 2 characters after the
// terminator is dropped.
std::wstring WideOf(const char* text) {
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 1) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
    wide.pop_back();  // the terminator
    return wide;
}

// --- TWindow ---

TWindow::~TWindow() {
    // Routing stops before the object is gone, so later messages of a window that outlives it go
    // to the system's handling instead of a dead object.
    Unroute();
    handle_ = nullptr;
}

LRESULT TWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefaultHandler(msg, wParam, lParam);
}

LRESULT TWindow::DefaultHandler(UINT msg, WPARAM wParam, LPARAM lParam) {
    // For a hooked window the default is the next procedure in the subclass chain, which ends at
    // the class's own procedure; DefWindowProcW would skip the control's built-in behaviour.
    if (routing_ == Routing::Hooked) return DefSubclassProc(handle_, msg, wParam, lParam);
    return DefWindowProcW(handle_, msg, wParam, lParam);
}

void TWindow::CreateOwnWindow(const char* className, DWORD exStyle, const char* caption,
                              DWORD style, int x, int y, int width, int height, HWND parent,
                              HMENU menu) {
    // The window procedure stores `this` at WM_NCCREATE, so the object sees every later message.
    CreatePlainWindow(className, exStyle, caption, style, x, y, width, height, parent, menu, this);
}

void TWindow::CreateHookedWindow(const char* className, DWORD exStyle, const char* caption,
                                 DWORD style, int x, int y, int width, int height, HWND parent,
                                 HMENU menuOrId) {
    CreatePlainWindow(className, exStyle, caption, style, x, y, width, height, parent, menuOrId);
    // The class procedure is saved together with its character set, so that Perform calls it
    // through the matching CallWindowProc variant.
    systemProcUnicode_ = IsWindowUnicode(handle_) != FALSE;
    systemProc_ =
        reinterpret_cast<WNDPROC>(systemProcUnicode_ ? GetWindowLongPtrW(handle_, GWLP_WNDPROC)
                                                     : GetWindowLongPtrA(handle_, GWLP_WNDPROC));
    if (!SetWindowSubclass(handle_, SubclassThunk, kSubclassId,
                           reinterpret_cast<DWORD_PTR>(this))) {
        // Destroyed unrouted, since the object never got its hook, and then reported as a failed
        // creation.
        DestroyWindowNow(false);
        throw Exception("Error creating window");
    }
    // Set only once the hook exists, so DefaultHandler calls DefSubclassProc only for a window
    // that really has a subclass.
    routing_ = Routing::Hooked;
}

void TWindow::CreatePlainWindow(const char* className, DWORD exStyle, const char* caption,
                                DWORD style, int x, int y, int width, int height, HWND parent,
                                HMENU menuOrId, void* createParam) {
    // A system class named by its number ("#32770") goes by that name as well.
    const HWND h =
        CreateWindowExW(exStyle, WideOf(className).c_str(), WideOf(caption).c_str(), style, x, y,
                        width, height, parent, menuOrId, Application.Instance(), createParam);
    if (!h) throw Exception("Error creating window");
    handle_ = h;
}

LRESULT TWindow::Perform(UINT msg, WPARAM wParam, LPARAM lParam) const {
    // A window that is not hooked, or whose procedure was not captured, gets an ordinary
    // SendMessageW.
    if (routing_ != Routing::Hooked || !systemProc_) {
        return SendMessageW(handle_, msg, wParam, lParam);
    }
    return systemProcUnicode_ ? CallWindowProcW(systemProc_, handle_, msg, wParam, lParam)
                              : CallWindowProcA(systemProc_, handle_, msg, wParam, lParam);
}

void TWindow::DestroyWindowNow(bool route) noexcept {
    const HWND h = handle_;
    if (!h) return;
    // Without routing the object is unlinked before DestroyWindow, so it sees none of the
    // destruction messages. With routing, WM_DESTROY reaches WndProc and the thunk clears handle_
    // and routing_ at WM_NCDESTROY.
    if (!route) {
        Unroute();
        handle_ = nullptr;
    }
    DestroyWindow(h);
}

void TWindow::Unroute() noexcept {
    if (!handle_) return;
    if (routing_ == Routing::Hooked) {
        RemoveWindowSubclass(handle_, SubclassThunk, kSubclassId);
    } else if (routing_ == Routing::OwnClass) {
        SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    }
    routing_ = Routing::None;
}

LRESULT CALLBACK TWindow::Thunk(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    auto* self = reinterpret_cast<TWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // The object arrives at WM_NCCREATE as lpCreateParams from CreateOwnWindow. Messages before
    // it, and windows created without an object, go to DefWindowProcW. handle_ is set here, before
    // CreateWindowExW returns, so WndProc can already use Handle().
    if (msg == WM_NCCREATE && !self) {
        self = static_cast<TWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        if (self) {
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            self->handle_ = hwnd;
            self->routing_ = Routing::OwnClass;
        }
    }
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);

    const LRESULT result = Route(self, msg, wParam, lParam);
    // WM_NCDESTROY is the window's last message: after the object has handled it, the link is
    // cleared so no stale handle remains.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->handle_ = nullptr;
        self->routing_ = Routing::None;
    }
    return result;
}

LRESULT CALLBACK TWindow::SubclassThunk(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR refData) noexcept {
    auto* self = reinterpret_cast<TWindow*>(refData);
    // The hook removes itself, and this object's WndProc never sees WM_NCDESTROY; the message goes
    // on down the chain.
    if (msg == WM_NCDESTROY) {
        RemoveWindowSubclass(hwnd, SubclassThunk, id);
        self->handle_ = nullptr;
        self->routing_ = Routing::None;
        return DefSubclassProc(hwnd, msg, wParam, lParam);
    }
    return Route(self, msg, wParam, lParam);
}

LRESULT TWindow::Route(TWindow* self, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    try {
        return self->WndProc(msg, wParam, lParam);
    } catch (...) {
        Application.HandleException(std::current_exception());
        // The message whose handler threw is answered with 0.
        return 0;
    }
}

// --- TForm ---

TForm::~TForm() {
    // The derived parts are already gone here, so the window is destroyed unrouted. DestroyHandle
    // is the way to destroy it while WndProc still runs.
    DestroyWindowNow(false);
}

void TForm::CreateHandle(const TFormParams& params) {
    int width = Application.Scale(params.Width);
    int height = Application.Scale(params.Height);
    // The rectangle grows by the frame, caption and, when Menu is set, the menu bar, so the
    // requested size becomes the client area's size.
    if (params.ClientSized) {
        RECT r{0, 0, width, height};
        AdjustWindowRectEx(&r, params.Style, params.Menu != nullptr, params.ExStyle);
        width = r.right - r.left;
        height = r.bottom - r.top;
    }
    // Every form but the main one is owned by the main form: it stays above it and goes with it.
    const TForm* main = Application.MainForm();
    const HWND owner = main && main != this ? main->Handle() : nullptr;

    if (params.ClassName) {
        RegisterOwnClass(params.ClassName, Thunk, params.Icon, params.SmallIcon);
        // Left and Top are passed unscaled: they are screen positions, and CW_USEDEFAULT must
        // reach the system unchanged.
        CreateOwnWindow(params.ClassName, params.ExStyle, params.Caption, params.Style, params.Left,
                        params.Top, width, height, owner, params.Menu);
    } else {
        // The system's dialog class gives the dialog keyboard interface (default button, tab
        // order, focus kept across activation).
        CreateHookedWindow(kDialogClass, params.ExStyle, params.Caption, params.Style, params.Left,
                           params.Top, width, height, owner, params.Menu);
        dialogClass_ = true;
    }
}

LRESULT TForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CLOSE:
            Close();
            return 0;

        case WM_COMMAND:
            // A control's notification goes back to the control (a button acts on its click).
            if (lParam) {
                const HWND control = reinterpret_cast<HWND>(lParam);
                if (IsChild(Handle(), control)) {
                    return SendMessageW(control, CN_COMMAND, wParam, lParam);
                }
            }
            break;

        case WM_NOTIFY: {
            // lParam of WM_NOTIFY is an NMHDR, whose hwndFrom names the control that sent it.
            const HWND control = reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
            if (control && IsChild(Handle(), control)) {
                return SendMessageW(control, CN_NOTIFY, wParam, lParam);
            }
            break;
        }

        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            // An owner-drawn menu item has no window to reflect to, so it goes to the default.
            // TRUE tells the system the item was drawn.
            if (item->CtlType != ODT_MENU && item->hwndItem) {
                SendMessageW(item->hwndItem, CN_DRAWITEM, wParam, lParam);
                return TRUE;
            }
            break;
        }

        case WM_ACTIVATE:
            // Give the focus back to the control that had it (dialog-class forms do this
            // themselves).
            if (!dialogClass_ && LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam) && savedFocus_ &&
                IsWindow(savedFocus_) && IsChild(Handle(), savedFocus_) &&
                IsWindowVisible(savedFocus_) && IsWindowEnabled(savedFocus_)) {
                SetFocus(savedFocus_);
                return 0;
            }
            break;

        case WM_DESTROY:
            // Lets the application know its main window is being destroyed while this form's
            // fields are still intact.
            if (this == Application.MainForm()) Application.MainFormDestroyed();
            break;

        default:
            break;
    }
    return DefaultHandler(msg, wParam, lParam);
}

RECT TForm::WindowBounds() const {
    RECT r{};
    GetWindowRect(Handle(), &r);
    return r;
}

int TForm::Left() const {
    return WindowBounds().left;
}
int TForm::Top() const {
    return WindowBounds().top;
}
int TForm::Width() const {
    const RECT r = WindowBounds();
    return r.right - r.left;
}
int TForm::Height() const {
    const RECT r = WindowBounds();
    return r.bottom - r.top;
}

void TForm::MoveTo(int left, int top, int width, int height) {
    SetWindowPos(Handle(), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Each setter reads the other three values back from the current window rectangle, so changing one
// keeps the rest.
void TForm::SetLeft(int left) {
    MoveTo(left, Top(), Width(), Height());
}
void TForm::SetTop(int top) {
    MoveTo(Left(), top, Width(), Height());
}
void TForm::SetWidth(int width) {
    MoveTo(Left(), Top(), width, Height());
}
void TForm::SetHeight(int height) {
    MoveTo(Left(), Top(), Width(), height);
}

void TForm::Show() {
    ShowWindow(Handle(), SW_SHOWNORMAL);
}

void TForm::Hide() {
    ShowWindow(Handle(), SW_HIDE);
}

void TForm::Close() {
    // Setting a result ends the loop in ShowModal, which then hides the form.
    if (modal_) {
        modalResult_ = mrCancel;
    } else if (this == Application.MainForm()) {
        Application.Terminate();
    } else {
        Hide();
    }
}

TModalResult TForm::ShowModal() {
    const HWND owner = GetWindow(Handle(), GW_OWNER);
    // Remembers whether this call disabled the owner, so an owner that was disabled already stays
    // disabled afterwards.
    const bool disableOwner = owner && IsWindowEnabled(owner);
    if (disableOwner) EnableWindow(owner, FALSE);

    modal_ = true;
    modalResult_ = mrNone;
    ShowWindow(Handle(), SW_SHOW);

    MSG msg{};
    while (modalResult_ == mrNone) {
        // GetMessageW returns 0 for WM_QUIT and -1 on error; both end the loop with mrCancel.
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // The program is ending: leave the quit message for the outer loop.
            if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
            modalResult_ = mrCancel;
            break;
        }
        // IsDialogMessageW gives the form Tab, arrow and Enter handling; messages it does not take
        // are dispatched as usual.
        if (!IsDialogMessageW(Handle(), &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    const TModalResult result = modalResult_;
    modal_ = false;

    // The owner is enabled before the form hides, so the activation goes back to it.
    if (disableOwner) EnableWindow(owner, TRUE);
    Hide();
    // Activates the owner even when this call did not disable it, so the focus does not go to some
    // other window.
    if (owner) SetActiveWindow(owner);
    return result;
}

}  // namespace sonvista::ui
