// Building blocks of the end-to-end driver: checks, bounded waits, real input, the program's
// windows seen from outside, cross-process list and toolbar queries, and the clipboard.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/commands.h"

namespace e2e {

// ---- Reporting ---------------------------------------------------------------------------

void BeginScenario(const std::string& name);
// Prints "PASS <scenario>: <what>" or "FAIL <scenario>: <what> -- <detail>" and counts it.
bool Check(bool ok, const std::string& what, const std::string& detail = "");
std::string Format(const char* fmt, ...) __attribute__((format(gnu_printf, 1, 2)));
std::string Quote(const std::string& bytes);  // printable form with \xNN escapes
std::string Escape(const std::wstring& s);    // printable, \uXXXX for the rest
int PassedCount();
int FailedCount();

// ---- Waiting -----------------------------------------------------------------------------

void Pump();
// Polls cond until it holds or the time is up; pumps the driver's own messages meanwhile.
bool WaitUntil(const std::function<bool()>& cond, DWORD timeoutMs = 5000, DWORD stepMs = 20);
void Settle(DWORD ms);

std::string Env(const char* name);

// ---- Input -------------------------------------------------------------------------------

// Presses the keys in order and releases them in reverse, in one SendInput call.
void Chord(std::initializer_list<WORD> keys);
void Tap(WORD vk);
void TypeText(const std::wstring& text);
void MouseMove(int x, int y);
// Control and Shift are held in the X server while the button goes down and up.
void Click(POINT p, bool withCtrl = false, bool withShift = false);
void RightClick(POINT p);
void DoubleClick(POINT p);
// Presses the left button at `from`, moves to `to` in steps, runs `beforeRelease` (if any) with
// the button still down, and lets go.
void Drag(POINT from, POINT to, const std::function<void()>& beforeRelease = nullptr);
POINT Center(const RECT& r);

// Runs a Linux command line through /bin/sh; returns its exit status, or -1 when it did not
// finish in time.
int Shell(const std::string& command, DWORD timeoutMs = 10000);

// ---- Windows -----------------------------------------------------------------------------

std::string ClassOf(HWND w);
std::string TextOf(HWND w);  // WM_GETTEXT, bounded
std::vector<HWND> VisibleTopWindows(DWORD pid);
HWND WaitTopWindow(DWORD pid, const char* title, DWORD timeoutMs = 5000, HWND except = nullptr);
HWND FindDescendant(HWND parent, const std::function<bool(HWND)>& match);
RECT WindowRect(HWND w);
RECT ClientRectOnScreen(HWND w);
std::string RectText(const RECT& r);  // "x,y WxH"
bool SameRect(const RECT& a, const RECT& b);
// Counts the pixels of a screen rectangle that satisfy pred(r, g, b).
int CountPixels(const RECT& r, const std::function<bool(int, int, int)>& pred);

// A top-level window of the driver itself: owner for its clipboard work and a place outside
// the program to move the keyboard focus to.
HWND DriverWindow();

// ---- Memory in the program's process (for messages that carry pointers) ------------------

class Remote {
  public:
    Remote(HANDLE process, size_t size);
    ~Remote();
    Remote(const Remote&) = delete;
    Remote& operator=(const Remote&) = delete;
    char* At(size_t offset = 0) const { return static_cast<char*>(base_) + offset; }
    bool Write(const void* data, size_t size, size_t offset = 0);
    bool Read(void* data, size_t size, const void* remoteAddress) const;

  private:
    HANDLE process_;
    void* base_;
};

// ---- The program under test --------------------------------------------------------------

// The main window's commands: File > Open and Help > About, and the toolbar's Open and Copy
// buttons, which send the same commands as the menus.
inline constexpr int kOpenCommand = ID_OPEN;
inline constexpr int kAboutCommand = ID_ABOUT;
inline constexpr int kOpenButton = ID_OPEN;
inline constexpr int kCopyButton = ID_COPY;

struct Row {
    std::string name;
    std::string location;
    int image = -2;
    bool selected = false;
};

class Target {
  public:
    Target() = default;
    ~Target();
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    // Starts the program with `arguments` after its own name, in `directory`, and finds its
    // main window, list and toolbar.
    bool Start(const std::wstring& arguments = L"", const std::wstring& directory = L"C:\\");
    bool Close();  // WM_CLOSE, then waits for the process to end (terminates it if not)
    bool Exited(DWORD timeoutMs);
    bool Responsive(DWORD timeoutMs = 5000);  // the GUI thread answers a sent message in time
    // Waits until the rows' checks are over: the status bar no longer says "Checking".
    bool Checked(DWORD timeoutMs = 60000);
    bool Alive();
    DWORD ExitCode();

    int RowCount();
    int SelectedCount();
    int FocusedRow(DWORD timeoutMs = 5000);  // the row that has the list's focus, or -1
    Row GetRow(int i);
    std::string ColumnText(int col, int* width);
    int ColumnCount();
    // Screen coordinates of a row, or of a part of it (LVIR_ICON: its image).
    RECT RowRect(int i, int part = LVIR_BOUNDS);
    POINT RowPoint(int i);  // a point on the row's Name cell
    bool ButtonEnabled(int id);
    RECT ButtonRect(int id);  // screen coordinates
    bool MakeForeground();
    HWND FocusWindow();

    HWND WaitOpenDialog(DWORD timeoutMs = 5000);
    HWND OpenDialogNameEdit(HWND dlg);
    // The dialog's folder view (the list of the folder's files), and how many items it shows
    // (-1 without one).
    HWND OpenDialogFolderList(HWND dlg);
    int OpenDialogItemCount(HWND dlg);
    // Once the folder view shows something (text put into the name box before that gets
    // wiped), fills the name box by WM_SETTEXT and presses OK; false if the box did not take
    // the name.
    bool SubmitOpenDialog(HWND dlg, const std::string& name);
    // The same with a name of any characters.
    bool SubmitOpenDialog(HWND dlg, const std::wstring& name);
    // SubmitOpenDialog, then waits until the dialog is gone, the program is back in a message
    // loop (it reads the whole playlist first) and its rows are checked, for at most
    // `answerMs` each.
    bool ConfirmOpenDialog(HWND dlg, const std::string& path, DWORD answerMs = 60000);
    bool ConfirmOpenDialog(HWND dlg, const std::wstring& path, DWORD answerMs = 60000);
    bool CancelOpenDialog(HWND dlg);
    // File > Open by WM_COMMAND, then the dialog as above; returns false when any step failed.
    bool OpenPlaylist(const std::string& path, DWORD answerMs = 60000);
    // File > Open of `path` until the file is read and its rows listed; the checks of the rows
    // may still go on.
    bool StartOpen(const std::string& path, DWORD answerMs = 60000);
    bool OpenPlaylist(const std::wstring& path, DWORD answerMs = 60000);
    // File > Open, then into `folder` in the dialog and the playlist `name` there, as a person
    // picks it: the dialog leaves that folder the program's current directory.
    bool OpenPlaylistIn(const std::string& folder, const std::string& name);
    // A cell's text as the list gives it in UTF-16 (LVM_GETITEMTEXTW); column 0 is the name.
    std::wstring CellText(int item, int column);
    // A visible window of the program with this caption other than the main window.
    HWND WaitDialog(const char* caption, DWORD timeoutMs = 5000);
    std::vector<HWND> OtherVisibleWindows();
    bool OpenMenuAndChoose(WORD menuKey, WORD itemKey);  // Alt+menuKey, then itemKey

    HANDLE process = nullptr;
    DWORD pid = 0;
    DWORD tid = 0;
    HWND main = nullptr;
    HWND list = nullptr;
    HWND toolbar = nullptr;
    HWND statusbar = nullptr;
};

// ---- Inside the program's process (the hook library, drop_hook.cpp) -----------------------

// Runs the hook library's `entry` as a thread of the program with `parameter` (an address in the
// program's memory), loading the library there first if need be; the thread's exit code, or -1.
long RunHook(Target& t, const char* entry, void* parameter);
// A menu of the program's, read inside its process: a line per item, "+" (enabled) or "-"
// (greyed) and its text, its key after a tab; "---" for a separator. `window` is the main window
// with the index of a menu of its bar, or a shown popup menu's window with -1. Empty when there
// is no such menu.
std::vector<std::string> MenuLines(Target& t, HWND window, int submenu);
// The popup menu the program shows (its window of class "#32768"), or null after the time.
HWND WaitPopupMenu(Target& t, DWORD timeoutMs = 3000);

// The error box of a playlist that cannot be opened: text, caption, icon, owner (disabled while
// it shows), the list empty; then closes it with OK.
void CheckOpenErrorBox(Target& t, const std::string& what);

// ---- The list's rows ----------------------------------------------------------------------

// Reads whole cells of the list, however long (up to `room` bytes), through one block of the
// program's memory.
class CellReader {
  public:
    CellReader(Target& t, size_t room);
    // The text of a cell (column 0 is the name, 1 the location); "<no answer>" when the program
    // did not answer in time.
    std::string Text(int item, int column);
    int Image(int item);  // -2 when the program did not answer
    Row Get(int item);

  private:
    Target& t_;
    size_t room_;
    Remote mem_;
};

// A text for a failure message: short ones whole, long ones by length, head and tail.
std::string Brief(const std::string& s);
std::string RowText(const Row& r);         // "[name | location | image]"
bool SameRow(const Row& a, const Row& b);  // name, location and image

// One check for the number of rows and one for their contents (name, location and image),
// naming the first wrong row. Texts up to `room` bytes are read whole.
void CheckRows(Target& t, const std::string& what, const std::vector<Row>& want,
               size_t room = 4096);

// A playlist to write, open through the dialog and check row by row.
struct PlaylistCase {
    std::string file;  // in the folder CheckPlaylists is given
    std::string bytes;
    std::vector<Row> rows;
    bool copyAll = false;  // for the caller: all rows are to be copied afterwards
};
// Writes, opens and checks each case in turn in one program run (the type cache goes on from
// case to case). `listed` runs after each case whose rows are all there.
void CheckPlaylists(Target& t, const std::string& folder, const std::vector<PlaylistCase>& cases,
                    size_t room = 4096,
                    const std::function<void(const PlaylistCase&)>& listed = nullptr);

// ---- Memory of a process -----------------------------------------------------------------

// What the system counts for a process (GetProcessMemoryInfo through its handle). Under Wine the
// peak working set is the Linux high-water mark of resident memory, so it covers every moment
// of the process's life. (Wine reports no private bytes for another process.)
struct MemoryUse {
    bool known = false;
    SIZE_T peakWorkingSet = 0;
    SIZE_T workingSet = 0;
    SIZE_T privateUsage = 0;  // 0 under Wine
};
MemoryUse MemoryOf(HANDLE process);
std::string MegabytesText(SIZE_T bytes);  // "12.3 MB"

// The program's peak working set must stay within `allowance` of `start` (its MemoryOf once it
// had started); `why` says how the allowance follows from the input. Prints the figures.
void CheckPeakMemory(Target& t, const std::string& what, const MemoryUse& start, SIZE_T allowance,
                     const std::string& why);
// The allowance for playlists of a few megabytes at most: the open dialog's own modules (some
// 20 MB under Wine), the type icons, a few copies of the input (a copy places it three ways),
// and the threads that check the rows in the background (under Wine about a megabyte each).
inline constexpr SIZE_T kSmallInputMemory = 40 * 1024 * 1024;
inline constexpr const char* kSmallInputWhy = "the open dialog and a few copies of the input";

// ---- Clipboard ---------------------------------------------------------------------------

bool ClipboardClear();
// Puts text on the clipboard as the driver's window; with `beside`, next to what is there
// without emptying it first, so the clipboard's owner stays whoever it was.
bool ClipboardPutText(const char* text, bool beside = false);
std::string ClipboardText();  // CF_TEXT, or "" without it
int ClipboardFormatCount();
bool ClipboardHas(UINT format);

// The bytes of a format on the clipboard (GlobalSize of them), or none without it.
std::vector<unsigned char> ClipboardBytes(UINT format);
// The bytes of a block of global memory (the clipboard's, a drop's), all of them.
std::vector<unsigned char> GlobalBytes(HGLOBAL block);

struct DropBlock {
    bool present = false;
    SIZE_T size = 0;
    std::vector<unsigned char> bytes;
    UINT count = 0;                   // the files DragQueryFileW counts
    std::vector<std::wstring> files;  // as DragQueryFileW reports them, the first 10,000
    std::wstring last;                // the last file
};
DropBlock ReadDrop();
// Where two blocks first differ, for a failure's detail.
std::string FirstDifference(const std::vector<unsigned char>& got,
                            const std::vector<unsigned char>& want);
// The block a list of paths must give: the 20-byte header, each path's UTF-16 units and a zero
// unit, then five zero bytes.
std::vector<unsigned char> ExpectedDrop(const std::vector<std::wstring>& paths);
// Waits for a file list on the clipboard and compares it with the block the paths must give,
// and with what DragQueryFileW reads from it.
void CheckDrop(const std::string& what, const std::vector<std::wstring>& paths);
std::wstring Widen(const std::string& ascii);  // byte i becomes unit i (ASCII texts only)

// ---- Files -------------------------------------------------------------------------------

bool WriteBytes(const std::string& path, const std::string& bytes);
bool WriteBytes(const std::wstring& path, const std::string& bytes);

}  // namespace e2e
