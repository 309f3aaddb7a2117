// The application object: common controls, the forms it creates and later destroys, the message
// loop, the exception display, and the one rule by which every layout size is scaled.
#pragma once

#include <windows.h>

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/handles.h"

namespace sonvista::ui {

// The base class of the exceptions the window layer shows; any std::exception is shown the same
// way, with what() as its message.
class Exception : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TForm;

class TApplication {
  public:
    TApplication() = default;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;
    // Destroys the forms in the reverse order of their creation.
    ~TApplication();

    // Loads the common controls and measures the screen font for the layout rule.
    void Initialize();

    // Creates a form of class T and stores it in `reference`; the first form becomes the main
    // form. The application owns the form from then on.
    template <class T>
    void CreateForm(T*& reference) {
        auto form = std::make_unique<T>();
        reference = form.get();
        AddForm(std::move(form));
    }

    // Shows the main form and handles messages until it closes.
    void Run();
    // The keys of `table` send their commands to `window` while the focus is in it or in one
    // of its controls; the table stays the caller's. Null for none.
    void SetAccelerators(HWND window, HACCEL table) noexcept {
        acceleratorWindow_ = window;
        accelerators_ = table;
    }

    // The exception display: a modal error box with the message, captioned with Title().
    void ShowException(const std::exception& e) noexcept;
    // Shows whatever is in flight; an exception of a foreign class shows as an empty box.
    void HandleException(std::exception_ptr e) noexcept;

    // The program file's name without its extension, every letter after the first in lower case.
    const std::wstring& Title();

    TForm* MainForm() const noexcept { return mainForm_; }
    HINSTANCE Instance() const noexcept { return GetModuleHandleA(nullptr); }

    // The layout rule. Layouts are written for 96 pixels per inch, where the font below is
    // 13 pixels high; on this screen every position and size v becomes v * textHeight / 13.
    int Scale(int v);
    // "MS Sans Serif" at -11 points-as-pixels, made for this screen's pixels per inch.
    HFONT Font();

    // Ends the message loop (the main form is closing).
    void Terminate() noexcept;
    // The main form's window is going away: the loop, if it still runs, ends.
    void MainFormDestroyed() noexcept;

  private:
    void AddForm(std::unique_ptr<TForm> form);
    void MeasureScreen();

    win::OwnedFont font_;  // outlives the forms that use it
    int textHeight_ = 0;
    std::wstring title_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    HWND acceleratorWindow_ = nullptr;
    HACCEL accelerators_ = nullptr;
    bool running_ = false;
    bool terminated_ = false;
};

extern TApplication Application;

// The hourglass for as long as the object lives (no messages are handled meanwhile).
class TWaitCursor {
  public:
    TWaitCursor() noexcept : previous_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
    ~TWaitCursor() { SetCursor(previous_); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

  private:
    HCURSOR previous_;
};

}  // namespace sonvista::ui
