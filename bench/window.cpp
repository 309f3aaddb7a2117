/*
 * Drives the program's main window as a user would, by posting messages and pumping the thread's
 * queue, and times each action with Now(). The Window statics forward to TheMainWindow, so Create
 * must run before any of them. The posting helpers all end up in PostAllAndHandle, which returns
 * once the last posted message has been dispatched. After Close destroys the main window, its
 * handles no longer name a live window.
 */
#include "window.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "app/commands.h"
#include "app/main_window.h"
#include "app/program.h"
#include "measure.h"

namespace sonvista::bench {

// ---- The one place that touches MainWindow's members --------------------------------------

void Window::Create() {
    CreateProgramWindows();
    TheMainWindow->Show();
    // Pumping after Show handles the messages that showing queued, so they do not fall into the
    // first timed action.
    Pump();
}
HWND Window::Main() {
    return TheMainWindow->Handle();
}
HWND Window::List() {
    return TheMainWindow->List.Handle();
}
int Window::Count() {
    return TheMainWindow->List.Count();
}
int Window::SelectedCount() {
    return TheMainWindow->List.SelectedCount();
}
bool Window::Checking() {
    return TheMainWindow->Checking();
}
std::size_t Window::RowsChecked() {
    return TheMainWindow->RowsChecked();
}
void Window::FinishChecking() {
    TheMainWindow->FinishChecking();
}
const PlaylistStore& Window::Rows() {
    return TheMainWindow->Rows();
}
const SelectedRows& Window::Selection() {
    return TheMainWindow->List.Selection();
}

std::size_t Window::Found() {
    const PlaylistStore& rows = Rows();
    std::size_t found = 0;
    // Each row whose file exists adds one; an empty store gives zero.
    for (std::size_t i = 0; i < rows.Count(); ++i)
        found += rows.Exists(i);
    return found;
}

// ---- Through the messages ----------------------------------------------------------------

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A quit is dropped rather than ending the loop, so the pump keeps going until the queue
        // is empty.
        if (msg.message == WM_QUIT) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

double PostAllAndHandle(HWND window, const MSG* msgs, std::size_t count) {
    const double posted = Now();
    for (std::size_t i = 0; i < count; ++i)
        PostMessageW(window, msgs[i].message, msgs[i].wParam, msgs[i].lParam);
    // count must be at least one, because the wait below matches on this last message.
    const MSG& last = msgs[count - 1];
    for (;;) {
        MSG msg;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // With the queue empty, this sleeps up to 10 ms or until input arrives instead of
            // spinning.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            continue;
        }
        if (msg.message == WM_QUIT) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        // Timing stops only when the dispatch of a message equal to the last one posted returns.
        // The messages posted before it were queued ahead of it and have already been handled.
        if (msg.hwnd == window && msg.message == last.message && msg.wParam == last.wParam &&
            msg.lParam == last.lParam)
            return Now() - posted;
    }
}

double PostAndHandle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    return PostAllAndHandle(window, &msg, 1);
}

double Drop(const std::wstring& path) {
    // The two extra wide characters end the name and then end the list, and GMEM_ZEROINIT writes
    // both. For a five-character path, the block is sizeof(DROPFILES) plus 14 bytes.
    const std::size_t bytes = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* files = static_cast<DROPFILES*>(GlobalLock(block));
    // The names start right after the header.
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    std::memcpy(files + 1, path.c_str(), path.size() * sizeof(wchar_t));
    GlobalUnlock(block);
    // The window lets the block go once it has read it.
    return PostAndHandle(Window::Main(), WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
}

double Open(const std::wstring& path) {
    const double start = Now();
    Drop(path);
    // Waiting for the checks here makes the time cover the whole load, not just the drop.
    Window::FinishChecking();
    return Now() - start;
}

namespace {

MSG KeyMessage(bool down, WORD vk) {
    MSG msg{};
    msg.message = down ? WM_KEYDOWN : WM_KEYUP;
    msg.wParam = vk;
    const auto scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
    // A key-down carries repeat count 1 and the scan code in bits 16 to 23. A key-up also sets
    // bits 30 and 31, meaning it was down and is now released.
    msg.lParam = down ? (1 | scan) : static_cast<LPARAM>(0xC0000001u | static_cast<DWORD>(scan));
    return msg;
}

// Whether `vk` is down in this thread's keyboard state, as TranslateMessage and the list read
// it.
void HoldKey(WORD vk, bool down) {
    BYTE state[256];
    GetKeyboardState(state);
    // A set high bit (0x80) marks the key as down.
    state[vk] = down ? 0x80 : 0;
    SetKeyboardState(state);
}

}  // namespace

double Key(WORD vk) {
    // Only the key-down is timed; the key-up is handled afterwards.
    const double t = PostAndHandle(Window::List(), WM_KEYDOWN, vk, KeyMessage(true, vk).lParam);
    PostAndHandle(Window::List(), WM_KEYUP, vk, KeyMessage(false, vk).lParam);
    return t;
}

double ControlA() {
    // Control must be down in the keyboard state while 'A' is dispatched, so that the list reads
    // the press as Control+A.
    HoldKey(VK_CONTROL, true);
    const MSG keys[] = {KeyMessage(true, VK_CONTROL), KeyMessage(true, 'A'),
                        KeyMessage(false, 'A')};
    const double t = PostAllAndHandle(Window::List(), keys, 3);
    HoldKey(VK_CONTROL, false);
    PostAndHandle(Window::List(), WM_KEYUP, VK_CONTROL, KeyMessage(false, VK_CONTROL).lParam);
    // Pending paints in the list happen here, outside the timed span.
    UpdateWindow(Window::List());
    return t;
}

double Copy() {
    return PostAndHandle(Window::Main(), WM_COMMAND, MAKEWPARAM(ID_COPY, 0), 0);
}

double Close() {
    const HWND main = Window::Main();
    const double posted = Now();
    PostMessageW(main, WM_CLOSE, 0, 0);
    for (;;) {
        MSG msg;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            continue;
        }
        // Unlike Pump, the quit is what ends this loop.
        if (msg.message == WM_QUIT) break;  // the program's loop ends here
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // What the program does after its loop: its windows destroyed.
    DestroyWindow(main);
    return Now() - posted;
}

std::wstring WideOf(const std::string& bytes, UINT codePage) {
    // The first call, given no buffer, returns the number of UTF-16 units needed; empty input
    // gives zero and an empty string.
    const int n =
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

std::wstring WriteText(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned. Binary mode writes the bytes unchanged.
    std::ofstream(path, std::ios::binary) << bytes;
    return WideOf(path);
}

}  // namespace sonvista::bench
