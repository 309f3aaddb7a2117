/*
 * Runs the program's forms and their message loop, shows exceptions in a message box, names the
 * program after its executable, and measures the screen's text for scaling. The first form added
 * becomes the main form. Run shows it and loops until Terminate, WM_QUIT or a GetMessageW error.
 * Destruction runs in reverse order of adding. Scale and Font measure the screen on first use when
 * Initialize has not done it.
 */
#include "ui/application.h"

#include <commctrl.h>

#include <iterator>

#include "platform/gdi.h"
#include "ui/forms.h"

namespace sonvista::ui {

TApplication Application;

TApplication::~TApplication() {
    // Last created, first destroyed: the dialogs go before the main form that owns them. Each
    // window is destroyed while its whole object still exists, then the object is deleted.
    while (!forms_.empty()) {
        std::unique_ptr<TForm> form = std::move(forms_.back());
        forms_.pop_back();
        form->DestroyHandle();
        // Cleared so mainForm_ never points at a deleted form while later forms are destroyed.
        if (form.get() == mainForm_) mainForm_ = nullptr;
        form.reset();
    }
}

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);
    MeasureScreen();
}

void TApplication::AddForm(std::unique_ptr<TForm> form) {
    // Later forms never replace the first as the main form.
    if (!mainForm_) mainForm_ = form.get();
    forms_.push_back(std::move(form));
}

namespace {

// In a text box the box's own keys (Control+C, Control+A...) win over the window's.
bool InTextBox(HWND window) {
    // A longer class name comes back cut to seven characters, so it cannot equal "Edit".
    wchar_t name[8] = {};
    return GetClassNameW(window, name, static_cast<int>(std::size(name))) > 0 &&
           lstrcmpiW(name, L"Edit") == 0;
}

}  // namespace

void TApplication::Run() {
    if (!mainForm_) return;
    running_ = true;
    terminated_ = false;
    mainForm_->Show();
    MSG msg{};
    // GetMessageW gives 0 on WM_QUIT and -1 on failure, and either ends the loop.
    while (!terminated_ && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Accelerators apply only to the accelerator window and its descendants; a message they
        // translate is not dispatched again.
        if (accelerators_ && msg.hwnd &&
            (msg.hwnd == acceleratorWindow_ || IsChild(acceleratorWindow_, msg.hwnd)) &&
            !InTextBox(msg.hwnd) && TranslateAcceleratorW(acceleratorWindow_, accelerators_, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    running_ = false;
}

void TApplication::Terminate() noexcept {
    terminated_ = true;
    // The posted quit wakes a GetMessageW that is waiting, so the loop sees terminated_.
    PostQuitMessage(0);
}

void TApplication::MainFormDestroyed() noexcept {
    // The quit is posted only once, and only while the loop runs.
    if (running_ && !terminated_) Terminate();
}

void TApplication::ShowException(const std::exception& e) noexcept {
    try {
        // A message that ends in a letter, a digit or anything else after '.' gets its full stop.
        std::string text = e.what();
        // 'd' sorts above '.', so "Not found" becomes "Not found."; a text ending in '.', ',' or
        // ')' stays as it is.
        if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';

        HWND owner = GetActiveWindow();
        if (!owner && mainForm_ && mainForm_->Handle()) {
            owner = GetLastActivePopup(mainForm_->Handle());
        }
        // With no owner, the box is task-modal, so it still disables the thread's top-level
        // windows.
        const UINT modality = owner ? MB_APPLMODAL : MB_TASKMODAL;
        MessageBoxW(owner, WideOf(text.c_str()).c_str(), Title().c_str(),
                    MB_ICONERROR | MB_OK | modality);
    } catch (...) {
        // Nothing more can be shown.
    }
}

void TApplication::HandleException(std::exception_ptr e) noexcept {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        ShowException(x);
    } catch (...) {
        ShowException(Exception(""));
    }
}

const std::wstring& TApplication::Title() {
    if (!title_.empty()) return title_;

    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A result equal to the buffer size means the path was cut; the buffer doubles, 260 then
        // 520, and the call is made again.
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            path.clear();
            break;
        }
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L'\\');
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind(L'.');
    // For example, "C:\Tools\MYAPP.EXE" gives "MYAPP" here, then "Myapp" below.
    if (dot != std::wstring::npos) name.resize(dot);
    if (!name.empty()) {
        // The first character stays as it is; every later one goes to lower case.
        wchar_t* rest = CharNextW(name.data());
        const auto restLength = static_cast<DWORD>(name.data() + name.size() - rest);
        if (restLength > 0) CharLowerBuffW(rest, restLength);
    }
    title_ = std::move(name);
    return title_;
}

void TApplication::MeasureScreen() {
    const win::WindowDC screen(nullptr);
    const int dpi = GetDeviceCaps(screen.get(), LOGPIXELSY);
    // The negative height asks for a character height: -11 at 96 dpi, and MulDiv(-11, 144, 96) =
    // -17 at 144 dpi.
    font_.reset(CreateFontA(MulDiv(-11, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                            DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif"));
    TEXTMETRICA metrics{};
    const win::SelectedObject font(screen.get(), font_.get());
    const bool measured = GetTextMetricsA(screen.get(), &metrics) != FALSE;
    // 13 is the height that Scale treats as one to one.
    textHeight_ = measured && metrics.tmHeight > 0 ? metrics.tmHeight : 13;
}

int TApplication::Scale(int v) {
    if (textHeight_ == 0) MeasureScreen();
    // With textHeight_ 16, Scale(100) = MulDiv(100, 16, 13) = 123.
    return MulDiv(v, textHeight_, 13);
}

HFONT TApplication::Font() {
    if (textHeight_ == 0) MeasureScreen();
    return font_.get();
}

}  // namespace sonvista::ui
