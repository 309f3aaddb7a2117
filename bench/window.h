// The main window as the benchmarks drive it: through its messages (a drop, keys in the list,
// commands, a scroll, WM_CLOSE) and the program's own message pump, never by calling its
// handlers. What the benchmarks read of it (its rows, whether its checks go on) goes through
// the one struct Window, the only code that touches MainWindow's members.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace sonvista {
class PlaylistStore;
class SelectedRows;
}  // namespace sonvista

namespace sonvista::bench {

// The main window, seen from the benchmarks.
struct Window {
    // Creates the program's windows as the program does, and shows the main one.
    static void Create();
    static HWND Main();
    static HWND List();
    static int Count();          // the list's rows
    static int SelectedCount();  // the list's own count
    // Whether the rows' checks (or their images) still go on, and how many are checked.
    static bool Checking();
    static std::size_t RowsChecked();
    // Waits until the checks are over and every row has its image, without the pauses of the
    // window's timer: so that a time is the work's.
    static void FinishChecking();
    static const PlaylistStore& Rows();
    // The selected rows as the list told them, as the copy takes them.
    static const SelectedRows& Selection();
    // The rows whose file was found.
    static std::size_t Found();
};

// Dispatches what is queued, as the program's loop does.
void Pump();
// Posts a message and pumps until the window has handled it (its dispatch returned): the
// seconds from the post to then.
double PostAndHandle(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// The same for several messages posted at once, until the last one is handled.
double PostAllAndHandle(HWND window, const MSG* msgs, std::size_t count);

// Files dropped on the main window: `path` opened as a playlist. The time until the drop is
// handled: the file read and every row listed, the checks going on.
double Drop(const std::wstring& path);
// A drop, then the whole load: every row checked and given its image.
double Open(const std::wstring& path);
// A key pressed (down and up) in the list; the time until the key's going down is handled.
double Key(WORD vk);
// Control+A in the list, Control held in the thread's keyboard state as a real press holds it.
double ControlA();
// The Copy button's command.
double Copy();
// WM_CLOSE: the window closes as the program's does, its loop ended by the quit the close
// posts and the window destroyed. The time until it is gone.
double Close();

// ANSI or UTF-8 bytes a path is written in, as the system's wide calls take it.
std::wstring WideOf(const std::string& bytes, UINT codePage = CP_UTF8);
// Writes `bytes` to `path`; its wide path.
std::wstring WriteText(const std::string& path, const std::string& bytes);

}  // namespace sonvista::bench
