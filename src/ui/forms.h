// Windows as objects. Every message of a window reaches its object through one routing point
// that lets no exception escape into the system; windows of our own classes come in through the
// class's window procedure, windows of the system's classes through SetWindowSubclass. Every
// window is a Unicode window: its texts and messages are UTF-16.
#pragma once

#include <windows.h>

#include <string>

namespace sonvista::ui {

// The program's own texts are ANSI text; the windows take them as UTF-16.
std::wstring WideOf(const char* text);

// A position and size in layout units (pixels at 96 pixels per inch).
struct TBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// Messages a form sends back to the child control that raised them (the control draws itself,
// or acts on its own click).
inline constexpr UINT CN_BASE = WM_APP + 0x3000;
inline constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
inline constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;
inline constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;

enum TModalResult : int { mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL };

class TWindow {
  public:
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    HWND Handle() const noexcept { return handle_; }

  protected:
    TWindow() = default;
    // Stops routing messages to this object; the window itself is left to its owner.
    virtual ~TWindow();

    // Handles one message; whatever is not handled goes to DefaultHandler.
    virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // The system's handling: the class's own procedure for a hooked window, else DefWindowProc.
    LRESULT DefaultHandler(UINT msg, WPARAM wParam, LPARAM lParam);

    // Creates a window of one of our classes (registered on first use) routed to this object.
    void CreateOwnWindow(const char* className, DWORD exStyle, const char* caption, DWORD style,
                         int x, int y, int width, int height, HWND parent, HMENU menu);
    // Creates a window of a system class and hooks it, so this object sees its messages.
    void CreateHookedWindow(const char* className, DWORD exStyle, const char* caption, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menuOrId);
    // Creates a window of a system class that this object only drives. `createParam` goes to
    // WM_NCCREATE as lpCreateParams.
    void CreatePlainWindow(const char* className, DWORD exStyle, const char* caption, DWORD style,
                           int x, int y, int width, int height, HWND parent, HMENU menuOrId,
                           void* createParam = nullptr);

    // Hands a message straight to the window's own procedure, past the hook: for the messages
    // a control gets by the hundred thousand (every hop through a hook costs a lookup of the
    // window's hook list, and under Wine that is a call to the server).
    LRESULT Perform(UINT msg, WPARAM wParam, LPARAM lParam) const;

    // Destroys the window (if it still exists). With `route` its last messages still reach this
    // object; without, routing stops first (the object is being torn down).
    void DestroyWindowNow(bool route) noexcept;

    // The window procedure of our own classes.
    static LRESULT CALLBACK Thunk(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;

  private:
    static LRESULT CALLBACK SubclassThunk(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR id, DWORD_PTR refData) noexcept;
    static LRESULT Route(TWindow* self, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;
    void Unroute() noexcept;

    enum class Routing { None, OwnClass, Hooked };
    HWND handle_ = nullptr;
    Routing routing_ = Routing::None;
    WNDPROC systemProc_ = nullptr;  // a hooked window's own procedure
    bool systemProcUnicode_ = false;
};

// What a form looks like when it is created. Positions are screen positions and are not
// scaled; sizes are layout units.
struct TFormParams {
    const char* ClassName = nullptr;  // our own class; nullptr makes a system dialog-class window
    const char* Caption = "";
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int Left = CW_USEDEFAULT;
    int Top = CW_USEDEFAULT;
    int Width = 0;  // the outer size, or the client size when ClientSized
    int Height = 0;
    bool ClientSized = false;
    HMENU Menu = nullptr;
    HICON Icon = nullptr;  // class icon (own classes only); the class does not own it
    HICON SmallIcon = nullptr;

    // A fixed dialog: caption, system menu, modal frame, sized by its client area. Its owner
    // places it before it shows it.
    static TFormParams Dialog(const char* caption, int clientWidth, int clientHeight) {
        TFormParams p;
        p.Caption = caption;
        p.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
        p.ExStyle = WS_EX_DLGMODALFRAME;
        p.Width = clientWidth;
        p.Height = clientHeight;
        p.ClientSized = true;
        return p;
    }
};

class TForm : public TWindow {
  public:
    // Destroys the window if DestroyHandle has not.
    ~TForm() override;

    // Destroys the window while the whole form object still exists, so its WM_DESTROY handling
    // runs with every field intact.
    void DestroyHandle() noexcept { DestroyWindowNow(true); }

    // Outer position and size (frame included), in screen pixels.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);

    void Show();
    void Hide();
    // The main form ends the program; a modal form ends its modal loop; any other form hides.
    void Close();
    // Disables the owner, shows the form and handles messages until a modal result is set;
    // then re-enables and re-activates the owner and hides the form.
    TModalResult ShowModal();
    void SetModalResult(TModalResult result) noexcept { modalResult_ = result; }
    // Told by a control when it gains the keyboard focus; the form gives the focus back to it
    // when the form is activated again.
    void ControlFocused(HWND control) noexcept { savedFocus_ = control; }

  protected:
    TForm() = default;
    void CreateHandle(const TFormParams& params);

    // Close on WM_CLOSE, reflection of control commands and drawing, and for forms of our own
    // classes the keyboard focus kept across deactivation.
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    RECT WindowBounds() const;
    void MoveTo(int left, int top, int width, int height);

    bool dialogClass_ = false;
    bool modal_ = false;
    TModalResult modalResult_ = mrNone;
    HWND savedFocus_ = nullptr;
};

}  // namespace sonvista::ui
