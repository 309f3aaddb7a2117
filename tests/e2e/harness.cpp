#include "harness.h"

#include <psapi.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "drop_hook.h"
#include "platform/gdi.h"
#include "support/drop_block.h"

namespace e2e {

// ---- Reporting ---------------------------------------------------------------------------

namespace {
std::string g_scenario;
int g_passed = 0;
int g_failed = 0;
}  // namespace

void BeginScenario(const std::string& name) {
    g_scenario = name;
    std::printf("-- %s\n", name.c_str());
    std::fflush(stdout);
}

bool Check(bool ok, const std::string& what, const std::string& detail) {
    if (ok) {
        ++g_passed;
        std::printf("PASS %s: %s\n", g_scenario.c_str(), what.c_str());
    } else {
        ++g_failed;
        std::printf("FAIL %s: %s%s%s\n", g_scenario.c_str(), what.c_str(),
                    detail.empty() ? "" : " -- ", detail.c_str());
    }
    std::fflush(stdout);
    return ok;
}

std::string Format(const char* fmt, ...) {
    char buf[2048];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

std::string Quote(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '"') {
            out += static_cast<char>(c);
        } else {
            out += Format("\\x%02X", c);
        }
    }
    return out + "\"";
}

std::string Escape(const std::wstring& s) {
    std::string out;
    for (wchar_t ch : s) {
        out += ch >= 0x20 && ch < 0x7F ? std::string(1, static_cast<char>(ch))
                                       : Format("\\u%04X", static_cast<unsigned>(ch));
    }
    return out;
}

int PassedCount() {
    return g_passed;
}
int FailedCount() {
    return g_failed;
}

// ---- Waiting -----------------------------------------------------------------------------

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool WaitUntil(const std::function<bool()>& cond, DWORD timeoutMs, DWORD stepMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        Pump();
        if (cond()) return true;
        if (GetTickCount64() >= end) return false;
        Sleep(stepMs);
    }
}

void Settle(DWORD ms) {
    WaitUntil([] { return false; }, ms, 10);
}

std::string Env(const char* name) {
    char buf[4096];
    DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
    return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

// ---- Input -------------------------------------------------------------------------------

namespace {

INPUT KeyInput(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return in;
}

void Send(std::vector<INPUT> inputs) {
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    Settle(40);
}

void MouseButton(DWORD flag) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flag;
    SendInput(1, &in, sizeof in);
}

POINT g_lastClick{-1000, -1000};
ULONGLONG g_lastClickTime = 0;

}  // namespace

void Chord(std::initializer_list<WORD> keys) {
    std::vector<INPUT> in;
    for (WORD k : keys)
        in.push_back(KeyInput(k, false));
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
        in.push_back(KeyInput(*it, true));
    Send(in);
}

void Tap(WORD vk) {
    Chord({vk});
}

void TypeText(const std::wstring& text) {
    std::vector<INPUT> in;
    for (wchar_t ch : text) {
        for (bool up : {false, true}) {
            INPUT i{};
            i.type = INPUT_KEYBOARD;
            i.ki.wScan = ch;
            i.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
            in.push_back(i);
        }
    }
    Send(in);
}

void MouseMove(int x, int y) {
    const int w = GetSystemMetrics(SM_CXSCREEN);
    const int h = GetSystemMetrics(SM_CYSCREEN);
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = MulDiv(x, 65535, w - 1);
    in.mi.dy = MulDiv(y, 65535, h - 1);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof in);
}

namespace {
// Moves the pointer and waits until the system has it there; a click sent before that is lost
// now and then.
void MoveAndSettle(POINT p) {
    MouseMove(p.x, p.y);
    WaitUntil(
        [&] {
            POINT c;
            return GetCursorPos(&c) && c.x == p.x && c.y == p.y;
        },
        1000, 10);
    Settle(100);
    MouseMove(p.x, p.y);
}

// Two presses on one spot within the double-click time would make a double click: waits that
// out when the last click was near `p`.
void AwayFromDoubleClick(POINT p) {
    const ULONGLONG since = GetTickCount64() - g_lastClickTime;
    const ULONGLONG gap = GetDoubleClickTime() + 100;
    if (std::abs(p.x - g_lastClick.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
        std::abs(p.y - g_lastClick.y) <= GetSystemMetrics(SM_CYDOUBLECLK) && since < gap) {
        Settle(static_cast<DWORD>(gap - since));
    }
}
}  // namespace

void Click(POINT p, bool withCtrl, bool withShift) {
    AwayFromDoubleClick(p);
    MoveAndSettle(p);
    // Control is held in the X server, not injected: Wine now and then takes the modifier
    // state from X again while the pointer moves, and an injected Control was lost in the
    // middle of about one run in two.
    if (withCtrl) Shell("xdotool keydown ctrl");
    if (withShift) Shell("xdotool keydown shift");
    MouseButton(MOUSEEVENTF_LEFTDOWN);
    Settle(30);
    MouseButton(MOUSEEVENTF_LEFTUP);
    Settle(30);
    if (withShift) Shell("xdotool keyup shift");
    if (withCtrl) Shell("xdotool keyup ctrl");
    Settle(60);
    g_lastClick = p;
    g_lastClickTime = GetTickCount64();
}

void RightClick(POINT p) {
    AwayFromDoubleClick(p);
    MoveAndSettle(p);
    MouseButton(MOUSEEVENTF_RIGHTDOWN);
    Settle(30);
    MouseButton(MOUSEEVENTF_RIGHTUP);
    Settle(60);
}

void DoubleClick(POINT p) {
    AwayFromDoubleClick(p);
    MoveAndSettle(p);
    for (int i = 0; i < 2; ++i) {
        MouseButton(MOUSEEVENTF_LEFTDOWN);
        Settle(20);
        MouseButton(MOUSEEVENTF_LEFTUP);
        Settle(20);
    }
    Settle(60);
    g_lastClick = p;
    g_lastClickTime = GetTickCount64();
}

void Drag(POINT from, POINT to, const std::function<void()>& beforeRelease) {
    AwayFromDoubleClick(from);
    MoveAndSettle(from);
    MouseButton(MOUSEEVENTF_LEFTDOWN);
    Settle(100);
    const int steps = 8;
    for (int s = 1; s <= steps; ++s) {
        MouseMove(from.x + (to.x - from.x) * s / steps, from.y + (to.y - from.y) * s / steps);
        Settle(30);
    }
    MoveAndSettle(to);
    if (beforeRelease) beforeRelease();
    MouseButton(MOUSEEVENTF_LEFTUP);
    Settle(150);
    g_lastClick = to;
    g_lastClickTime = GetTickCount64();
}

POINT Center(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

int Shell(const std::string& command, DWORD timeoutMs) {
    static int counter = 0;
    std::string dir = Env("PROBE_DIR");
    if (dir.empty()) dir = "/tmp";
    const std::string marker =
        dir + "/shell-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    std::string winMarker = "Z:" + marker;
    std::replace(winMarker.begin(), winMarker.end(), '/', '\\');
    DeleteFileA(winMarker.c_str());

    std::string line = "/bin/sh -c \"" + command + "; echo $? > " + marker + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        return -1;
    }
    if (pi.hThread) CloseHandle(pi.hThread);
    if (pi.hProcess) CloseHandle(pi.hProcess);
    // The handle of a Linux process cannot be waited on: poll for its marker instead.
    int status = -1;
    WaitUntil(
        [&] {
            HANDLE f = CreateFileA(winMarker.c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
            if (f == INVALID_HANDLE_VALUE) return false;
            char buf[32] = {};
            DWORD got = 0;
            ReadFile(f, buf, sizeof buf - 1, &got, nullptr);
            CloseHandle(f);
            if (!std::strchr(buf, '\n')) return false;
            status = std::atoi(buf);
            return true;
        },
        timeoutMs, 10);
    DeleteFileA(winMarker.c_str());
    return status;
}

// ---- Windows -----------------------------------------------------------------------------

std::string ClassOf(HWND w) {
    char buf[256] = {};
    GetClassNameA(w, buf, sizeof buf);
    return buf;
}

std::string TextOf(HWND w) {
    std::vector<char> buf(4096, '\0');
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(w, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()),
                             SMTO_NORMAL, 5000, &result)) {
        return "<no answer>";
    }
    return std::string(buf.data(), std::min<size_t>(result, buf.size() - 1));
}

namespace {

struct TopWindows {
    DWORD pid;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTopWindow(HWND w, LPARAM lp) {
    auto* c = reinterpret_cast<TopWindows*>(lp);
    DWORD p = 0;
    GetWindowThreadProcessId(w, &p);
    if (p == c->pid && IsWindowVisible(w)) c->found.push_back(w);
    return TRUE;
}

struct Descendant {
    const std::function<bool(HWND)>* match;
    HWND found;
};

BOOL CALLBACK MatchDescendant(HWND w, LPARAM lp) {
    auto* c = reinterpret_cast<Descendant*>(lp);
    if ((*c->match)(w)) {
        c->found = w;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

std::vector<HWND> VisibleTopWindows(DWORD pid) {
    TopWindows ctx{pid, {}};
    EnumWindows(CollectTopWindow, reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

HWND WaitTopWindow(DWORD pid, const char* title, DWORD timeoutMs, HWND except) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND w : VisibleTopWindows(pid)) {
                char buf[256] = {};
                GetWindowTextA(w, buf, sizeof buf);
                if (w != except && std::strcmp(buf, title) == 0) {
                    found = w;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

HWND FindDescendant(HWND parent, const std::function<bool(HWND)>& match) {
    Descendant ctx{&match, nullptr};
    EnumChildWindows(parent, MatchDescendant, reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

RECT WindowRect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

RECT ClientRectOnScreen(HWND w) {
    RECT r{};
    GetClientRect(w, &r);
    MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::string RectText(const RECT& r) {
    return Format("%ld,%ld %ldx%ld", r.left, r.top, r.right - r.left, r.bottom - r.top);
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

int CountPixels(const RECT& r, const std::function<bool(int, int, int)>& pred) {
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return 0;
    const sonvista::win::WindowDC screen(nullptr);
    const sonvista::win::OwnedMemoryDC mem(CreateCompatibleDC(screen.get()));
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const sonvista::win::OwnedBitmap bmp(
        CreateDIBSection(screen.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    int count = 0;
    if (bmp && bits) {
        const sonvista::win::SelectedObject selected(mem.get(), bmp.get());
        BitBlt(mem.get(), 0, 0, w, h, screen.get(), r.left, r.top, SRCCOPY);
        GdiFlush();
        const auto* px = static_cast<const unsigned char*>(bits);
        for (int i = 0; i < w * h; ++i) {
            if (pred(px[4 * i + 2], px[4 * i + 1], px[4 * i])) ++count;
        }
    }
    return count;
}

HWND DriverWindow() {
    static HWND window = nullptr;
    if (window) return window;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "SonvistaE2EDriver";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, wc.lpszClassName, "e2e driver", WS_OVERLAPPEDWINDOW, 700, 560, 280,
                             150, nullptr, nullptr, wc.hInstance, nullptr);
    return window;
}

// ---- Remote memory -----------------------------------------------------------------------

Remote::Remote(HANDLE process, size_t size)
    : process_(process),
      base_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {}

Remote::~Remote() {
    if (base_) VirtualFreeEx(process_, base_, 0, MEM_RELEASE);
}

bool Remote::Write(const void* data, size_t size, size_t offset) {
    SIZE_T done = 0;
    return base_ && WriteProcessMemory(process_, At(offset), data, size, &done) && done == size;
}

bool Remote::Read(void* data, size_t size, const void* remoteAddress) const {
    SIZE_T done = 0;
    return base_ && ReadProcessMemory(process_, remoteAddress, data, size, &done) && done == size;
}

// ---- The program under test --------------------------------------------------------------

namespace {
LRESULT SendBounded(HWND w, UINT msg, WPARAM wp, LPARAM lp, bool* answered = nullptr) {
    DWORD_PTR result = 0;
    const bool ok = SendMessageTimeoutA(w, msg, wp, lp, SMTO_NORMAL, 5000, &result) != 0;
    if (answered) *answered = ok;
    return ok ? static_cast<LRESULT>(result) : -1;
}
}  // namespace

Target::~Target() {
    if (process) {
        if (Alive()) Close();
        CloseHandle(process);
    }
}

bool Target::Start(const std::wstring& arguments, const std::wstring& directory) {
    const std::string exe = Env("TARGET_EXE");
    const std::wstring wideExe = Widen(exe);
    std::wstring line = L"\"" + wideExe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (exe.empty() || !CreateProcessW(wideExe.c_str(), line.data(), nullptr, nullptr, FALSE, 0,
                                       nullptr, directory.c_str(), &si, &pi)) {
        return Check(false, "program starts",
                     Format("CreateProcess failed (%lu) for %s", GetLastError(), exe.c_str()));
    }
    CloseHandle(pi.hThread);
    process = pi.hProcess;
    pid = pi.dwProcessId;
    WaitForInputIdle(process, 5000);
    main = WaitTopWindow(pid, "Sonvista", 10000);
    if (!main) return Check(false, "program starts", "no visible window titled \"Sonvista\"");
    tid = GetWindowThreadProcessId(main, nullptr);
    list = FindDescendant(main, [](HWND w) { return ClassOf(w) == "SysListView32"; });
    toolbar = FindDescendant(main, [](HWND w) { return ClassOf(w) == "ToolbarWindow32"; });
    statusbar = FindDescendant(main, [](HWND w) { return ClassOf(w) == "msctls_statusbar32"; });
    if (!list || !toolbar) {
        return Check(false, "program starts",
                     Format("list view %p, toolbar %p", static_cast<void*>(list),
                            static_cast<void*>(toolbar)));
    }
    // The keys of the tests go to the foreground window. A window the program brought up by
    // itself (an error box over the main window) stays in front: Wine would raise the main
    // window above its own box.
    DWORD foregroundPid = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &foregroundPid);
    if (foregroundPid != pid) MakeForeground();
    return true;
}

bool Target::Alive() {
    return process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

bool Target::Exited(DWORD timeoutMs) {
    return WaitUntil([&] { return !Alive(); }, timeoutMs);
}

DWORD Target::ExitCode() {
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process, &code);
    return code;
}

bool Target::Close() {
    if (!Alive()) return true;
    PostMessageA(main, WM_CLOSE, 0, 0);
    if (Exited(5000)) return true;
    TerminateProcess(process, 99);
    Exited(2000);
    return false;
}

bool Target::Responsive(DWORD timeoutMs) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &result) != 0;
}

int Target::RowCount() {
    return static_cast<int>(SendBounded(list, LVM_GETITEMCOUNT, 0, 0));
}

int Target::SelectedCount() {
    return static_cast<int>(SendBounded(list, LVM_GETSELECTEDCOUNT, 0, 0));
}

int Target::FocusedRow(DWORD timeoutMs) {
    DWORD_PTR row = static_cast<DWORD_PTR>(-1);
    SendMessageTimeoutA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED, SMTO_NORMAL,
                        timeoutMs, &row);
    return static_cast<int>(static_cast<LRESULT>(row));
}

Row Target::GetRow(int i) {
    Row row;
    const size_t room = 4096;
    Remote mem(process, sizeof(LVITEMA) + room);
    std::vector<char> text(room + 1, '\0');
    LVITEMA it{};
    it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
    it.iItem = i;
    it.stateMask = LVIS_SELECTED;
    it.pszText = mem.At(sizeof it);
    it.cchTextMax = static_cast<int>(room);
    mem.Write(&it, sizeof it);
    if (SendBounded(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(mem.At())) > 0) {
        mem.Read(&it, sizeof it, mem.At());
        mem.Read(text.data(), room, it.pszText);
        row.name = text.data();
        row.image = it.iImage;
        row.selected = (it.state & LVIS_SELECTED) != 0;
    }
    LVITEMA sub{};
    sub.iSubItem = 1;
    sub.pszText = mem.At(sizeof sub);
    sub.cchTextMax = static_cast<int>(room);
    mem.Write(&sub, sizeof sub);
    std::fill(text.begin(), text.end(), '\0');
    if (SendBounded(list, LVM_GETITEMTEXTA, i, reinterpret_cast<LPARAM>(mem.At())) >= 0) {
        mem.Read(&sub, sizeof sub, mem.At());
        mem.Read(text.data(), room, sub.pszText);
        row.location = text.data();
    }
    return row;
}

std::string Target::ColumnText(int col, int* width) {
    Remote mem(process, sizeof(LVCOLUMNA) + 256);
    LVCOLUMNA c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.pszText = mem.At(sizeof c);
    c.cchTextMax = 255;
    mem.Write(&c, sizeof c);
    char text[257] = {};
    if (SendBounded(list, LVM_GETCOLUMNA, col, reinterpret_cast<LPARAM>(mem.At())) <= 0) {
        return "<none>";
    }
    mem.Read(&c, sizeof c, mem.At());
    mem.Read(text, 256, c.pszText);
    if (width) *width = c.cx;
    return text;
}

int Target::ColumnCount() {
    HWND header = reinterpret_cast<HWND>(SendBounded(list, LVM_GETHEADER, 0, 0));
    return header ? static_cast<int>(SendBounded(header, HDM_GETITEMCOUNT, 0, 0)) : -1;
}

RECT Target::RowRect(int i, int part) {
    Remote mem(process, sizeof(RECT));
    RECT r{};
    r.left = part;
    mem.Write(&r, sizeof r);
    SendBounded(list, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(mem.At()));
    mem.Read(&r, sizeof r, mem.At());
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

POINT Target::RowPoint(int i) {
    const RECT r = RowRect(i);
    return {r.left + 60, (r.top + r.bottom) / 2};
}

bool Target::ButtonEnabled(int id) {
    const LRESULT state = SendBounded(toolbar, TB_GETSTATE, id, 0);
    return state != -1 && (state & TBSTATE_ENABLED) != 0;
}

RECT Target::ButtonRect(int id) {
    Remote mem(process, sizeof(RECT));
    RECT r{};
    mem.Write(&r, sizeof r);
    SendBounded(toolbar, TB_GETRECT, id, reinterpret_cast<LPARAM>(mem.At()));
    mem.Read(&r, sizeof r, mem.At());
    MapWindowPoints(toolbar, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool Target::MakeForeground() {
    if (GetForegroundWindow() == main) return true;
    SetForegroundWindow(main);
    return WaitUntil([&] { return GetForegroundWindow() == main; }, 2000);
}

HWND Target::FocusWindow() {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(tid, &info) ? info.hwndFocus : nullptr;
}

HWND Target::WaitOpenDialog(DWORD timeoutMs) {
    // Found by its controls, not its caption: the system words it in the user's language.
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND w : VisibleTopWindows(pid)) {
                if (ClassOf(w) == "#32770" && (GetDlgItem(w, 0x47C) || GetDlgItem(w, 0x480))) {
                    found = w;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

HWND Target::OpenDialogNameEdit(HWND dlg) {
    HWND box = GetDlgItem(dlg, 0x47C);
    if (!box) return GetDlgItem(dlg, 0x480);
    if (ClassOf(box) == "Edit") return box;
    return FindDescendant(box, [](HWND w) { return ClassOf(w) == "Edit"; });
}

HWND Target::OpenDialogFolderList(HWND dlg) {
    HWND view = FindWindowExA(dlg, nullptr, "SHELLDLL_DefView", nullptr);
    return view ? FindWindowExA(view, nullptr, "SysListView32", nullptr) : nullptr;
}

int Target::OpenDialogItemCount(HWND dlg) {
    HWND items = OpenDialogFolderList(dlg);
    return items ? static_cast<int>(SendBounded(items, LVM_GETITEMCOUNT, 0, 0)) : -1;
}

bool Target::SubmitOpenDialog(HWND dlg, const std::string& name) {
    WaitUntil([&] { return OpenDialogItemCount(dlg) > 0; });
    HWND edit = OpenDialogNameEdit(dlg);
    if (!edit) return false;
    SendBounded(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    if (TextOf(edit) != name) return false;
    SendBounded(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
    return true;
}

bool Target::SubmitOpenDialog(HWND dlg, const std::wstring& name) {
    WaitUntil([&] { return OpenDialogItemCount(dlg) > 0; });
    HWND edit = OpenDialogNameEdit(dlg);
    if (!edit) return false;
    DWORD_PTR result = 0;
    SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()), SMTO_NORMAL,
                        5000, &result);
    std::vector<wchar_t> text(name.size() + 2, L'\0');
    SendMessageTimeoutW(edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_NORMAL, 5000, &result);
    if (name != text.data()) return false;
    SendBounded(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
    return true;
}

namespace {

// The narrow and the wide File > Open steps alike.
template <class Path>
bool Confirm(Target& t, HWND dlg, const Path& path, DWORD answerMs) {
    return t.SubmitOpenDialog(dlg, path) && WaitUntil([&] { return !IsWindow(dlg); }) &&
           t.Responsive(answerMs) && t.Checked(answerMs);
}

template <class Path>
bool Open(Target& t, const Path& path, DWORD answerMs) {
    PostMessageA(t.main, WM_COMMAND, MAKEWPARAM(ID_OPEN, 0), 0);
    HWND dlg = t.WaitOpenDialog();
    return dlg && Confirm(t, dlg, path, answerMs);
}

}  // namespace

bool Target::ConfirmOpenDialog(HWND dlg, const std::string& path, DWORD answerMs) {
    return Confirm(*this, dlg, path, answerMs);
}

bool Target::ConfirmOpenDialog(HWND dlg, const std::wstring& path, DWORD answerMs) {
    return Confirm(*this, dlg, path, answerMs);
}

bool Target::Checked(DWORD timeoutMs) {
    return WaitUntil(
        [&] {
            const std::string text = TextOf(statusbar);
            return text != "<no answer>" && text.rfind("Checking", 0) != 0;
        },
        timeoutMs);
}

bool Target::CancelOpenDialog(HWND dlg) {
    PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    return WaitUntil([&] { return !IsWindow(dlg); }) && Responsive();
}

bool Target::StartOpen(const std::string& path, DWORD answerMs) {
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(ID_OPEN, 0), 0);
    HWND dlg = WaitOpenDialog();
    return dlg && SubmitOpenDialog(dlg, path) && WaitUntil([&] { return !IsWindow(dlg); }) &&
           Responsive(answerMs);
}

bool Target::OpenPlaylist(const std::string& path, DWORD answerMs) {
    return Open(*this, path, answerMs);
}

bool Target::OpenPlaylist(const std::wstring& path, DWORD answerMs) {
    return Open(*this, path, answerMs);
}

bool Target::OpenPlaylistIn(const std::string& folder, const std::string& name) {
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(ID_OPEN, 0), 0);
    HWND dlg = WaitOpenDialog();
    if (!dlg || !SubmitOpenDialog(dlg, folder)) return false;
    Settle(500);  // the folder view shows the folder's files
    return ConfirmOpenDialog(dlg, name);
}

std::wstring Target::CellText(int item, int column) {
    const size_t room = 4096;
    Remote mem(process, sizeof(LVITEMW) + room * sizeof(wchar_t));
    LVITEMW cell{};
    cell.iSubItem = column;
    cell.pszText = reinterpret_cast<wchar_t*>(mem.At(sizeof cell));
    cell.cchTextMax = static_cast<int>(room);
    mem.Write(&cell, sizeof cell);
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item),
                             reinterpret_cast<LPARAM>(mem.At()), SMTO_NORMAL, 5000, &length)) {
        return L"<no answer>";
    }
    std::wstring text(std::min<size_t>(length, room), L'\0');
    mem.Read(text.data(), text.size() * sizeof(wchar_t), cell.pszText);
    return text;
}

HWND Target::WaitDialog(const char* caption, DWORD timeoutMs) {
    return WaitTopWindow(pid, caption, timeoutMs, main);
}

std::vector<HWND> Target::OtherVisibleWindows() {
    std::vector<HWND> others;
    for (HWND w : VisibleTopWindows(pid)) {
        if (w != main) others.push_back(w);
    }
    return others;
}

bool Target::OpenMenuAndChoose(WORD menuKey, WORD itemKey) {
    MakeForeground();
    Chord({VK_MENU, menuKey});
    const bool popup = WaitUntil(
        [&] {
            for (HWND w : VisibleTopWindows(pid)) {
                if (ClassOf(w) == "#32768") return true;
            }
            return false;
        },
        3000);
    if (!popup) return false;
    Tap(itemKey);
    return true;
}

namespace {

// The program's base address of the module named `file`, or null.
char* ModuleBase(HANDLE process, const std::wstring& file) {
    HMODULE modules[512];
    DWORD needed = 0;
    if (!K32EnumProcessModules(process, modules, sizeof modules, &needed)) return nullptr;
    for (DWORD i = 0; i < needed / sizeof(HMODULE) && i < 512; ++i) {
        wchar_t name[MAX_PATH] = {};
        K32GetModuleBaseNameW(process, modules[i], name, MAX_PATH);
        if (lstrcmpiW(name, file.c_str()) == 0) return reinterpret_cast<char*>(modules[i]);
    }
    return nullptr;
}

// Runs `start(parameter)` as a thread of the program and returns its exit code (or -1).
long RunInProgram(Target& t, void* start, void* parameter) {
    HANDLE thread =
        CreateRemoteThread(t.process, nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(start),
                           parameter, 0, nullptr);
    if (!thread) return -1;
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0) GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    return static_cast<long>(code);
}

}  // namespace

long RunHook(Target& t, const char* entry, void* parameter) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring hook = self;
    hook = hook.substr(0, hook.find_last_of(L'\\') + 1) + kDropHookFile;

    // The entry point's offset in the library, from a copy loaded here.
    HMODULE local = LoadLibraryW(hook.c_str());
    const FARPROC function = local ? GetProcAddress(local, entry) : nullptr;
    if (!function) return -1;
    const auto offset = reinterpret_cast<char*>(function) - reinterpret_cast<char*>(local);

    char* base = ModuleBase(t.process, kDropHookFile);
    if (!base) {
        const size_t bytes = (hook.size() + 1) * sizeof(wchar_t);
        Remote name(t.process, bytes);
        name.Write(hook.c_str(), bytes);
        void* load = reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryW"));
        RunInProgram(t, load, name.At());
        base = ModuleBase(t.process, kDropHookFile);
        if (!base) return -1;
    }
    return RunInProgram(t, base + offset, parameter);
}

std::vector<std::string> MenuLines(Target& t, HWND window, int submenu) {
    constexpr DWORD kRoom = 4096;
    MenuRequest request{window, submenu, kRoom};
    Remote mem(t.process, sizeof request + kRoom * sizeof(wchar_t));
    if (!mem.Write(&request, sizeof request)) return {};
    const long length = RunHook(t, kMenuHookEntry, mem.At());
    if (length < 0 || length >= static_cast<long>(kRoom)) return {};
    std::wstring text(static_cast<size_t>(length), L'\0');
    if (!mem.Read(text.data(), text.size() * sizeof(wchar_t), mem.At(sizeof request))) return {};
    std::vector<std::string> lines;
    std::string line;
    for (wchar_t c : text) {
        if (c == L'\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c < 0x80 ? static_cast<char>(c) : '?';
        }
    }
    return lines;
}

HWND WaitPopupMenu(Target& t, DWORD timeoutMs) {
    HWND menu = nullptr;
    WaitUntil(
        [&] {
            for (HWND w : VisibleTopWindows(t.pid)) {
                if (ClassOf(w) == "#32768") menu = w;
            }
            return menu != nullptr;
        },
        timeoutMs);
    return menu;
}

void CheckOpenErrorBox(Target& t, const std::string& what) {
    HWND box = t.WaitDialog("Error");
    if (!Check(box != nullptr, what + ": a box captioned \"Error\" shows")) return;
    HWND text = GetDlgItem(box, 0xFFFF);
    Check(text && TextOf(text) == "Can't opened File!", what + ": it says \"Can't opened File!\"",
          text ? Quote(TextOf(text)) : "no text control");
    HWND icon = GetDlgItem(box, 0x440);
    int red = 0;
    WaitUntil(  // the box may not be painted yet
        [&] {
            red = icon && IsWindowVisible(icon)
                      ? CountPixels(WindowRect(icon),
                                    [](int r, int g, int b) { return r > 150 && g < 90 && b < 90; })
                      : 0;
            return red >= 30;
        },
        2000);
    Check(red >= 30, what + ": with the (red) error icon", Format("%d red pixels", red));
    Check(GetWindow(box, GW_OWNER) == t.main && !IsWindowEnabled(t.main),
          what + ": owned by the main window, which is disabled meanwhile");
    Check(t.RowCount() == 0, what + ": the list is empty");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    Check(WaitUntil([&] { return !IsWindow(box); }) &&
              WaitUntil([&] { return IsWindowEnabled(t.main) != 0; }),
          what + ": OK closes it");
}

// ---- The list's rows ----------------------------------------------------------------------

CellReader::CellReader(Target& t, size_t room)
    : t_(t), room_(room), mem_(t.process, sizeof(LVITEMA) + room + 1) {}

std::string CellReader::Text(int item, int column) {
    LVITEMA cell{};
    cell.iSubItem = column;
    cell.pszText = mem_.At(sizeof cell);
    cell.cchTextMax = static_cast<int>(room_ + 1);
    mem_.Write(&cell, sizeof cell);
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(t_.list, LVM_GETITEMTEXTA, static_cast<WPARAM>(item),
                             reinterpret_cast<LPARAM>(mem_.At()), SMTO_NORMAL, 30000, &length)) {
        return "<no answer>";
    }
    mem_.Read(&cell, sizeof cell, mem_.At());
    std::string text(std::min<size_t>(length, room_), '\0');
    mem_.Read(text.data(), text.size(), cell.pszText);
    return text;
}

int CellReader::Image(int item) {
    LVITEMA it{};
    it.mask = LVIF_IMAGE;
    it.iItem = item;
    it.iImage = -2;
    mem_.Write(&it, sizeof it);
    DWORD_PTR ok = 0;
    if (!SendMessageTimeoutA(t_.list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(mem_.At()),
                             SMTO_NORMAL, 5000, &ok) ||
        !ok) {
        return -2;
    }
    mem_.Read(&it, sizeof it, mem_.At());
    return it.iImage;
}

Row CellReader::Get(int item) {
    Row r;
    r.name = Text(item, 0);
    r.location = Text(item, 1);
    r.image = Image(item);
    return r;
}

std::string Brief(const std::string& s) {
    if (s.size() <= 80) return Quote(s);
    return Format("%zu bytes %s...%s", s.size(), Quote(s.substr(0, 40)).c_str(),
                  Quote(s.substr(s.size() - 20)).c_str());
}

std::string RowText(const Row& r) {
    return Format("[%s | %s | %d]", Brief(r.name).c_str(), Brief(r.location).c_str(), r.image);
}

bool SameRow(const Row& a, const Row& b) {
    return a.name == b.name && a.location == b.location && a.image == b.image;
}

void CheckRows(Target& t, const std::string& what, const std::vector<Row>& want, size_t room) {
    t.Checked();
    const int count = t.RowCount();
    if (!Check(count == static_cast<int>(want.size()),
               Format("%s: %zu rows", what.c_str(), want.size()), Format("%d rows", count))) {
        return;
    }
    if (want.empty()) return;
    CellReader cells(t, room);
    for (size_t i = 0; i < want.size(); ++i) {
        const Row got = cells.Get(static_cast<int>(i));
        if (!SameRow(got, want[i])) {
            Check(false, what + ": every row's name, location and image",
                  Format("row %zu is %s, expected %s", i, RowText(got).c_str(),
                         RowText(want[i]).c_str()));
            return;
        }
    }
    Check(true, what + ": every row's name, location and image");
}

void CheckPlaylists(Target& t, const std::string& folder, const std::vector<PlaylistCase>& cases,
                    size_t room, const std::function<void(const PlaylistCase&)>& listed) {
    for (const PlaylistCase& c : cases) {
        const std::string path = folder + "\\" + c.file;
        if (!Check(WriteBytes(path, c.bytes), "fixture " + c.file)) continue;
        if (!Check(t.OpenPlaylist(path), c.file + ": opens through the dialog")) continue;
        CheckRows(t, c.file, c.rows, room);
        if (listed && t.RowCount() == static_cast<int>(c.rows.size())) listed(c);
    }
}

// ---- Memory of a process -----------------------------------------------------------------

MemoryUse MemoryOf(HANDLE process) {
    MemoryUse use;
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (K32GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                sizeof counters)) {
        use.known = true;
        use.peakWorkingSet = counters.PeakWorkingSetSize;
        use.workingSet = counters.WorkingSetSize;
        use.privateUsage = counters.PrivateUsage;
    }
    return use;
}

std::string MegabytesText(SIZE_T bytes) {
    return Format("%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
}

void CheckPeakMemory(Target& t, const std::string& what, const MemoryUse& start, SIZE_T allowance,
                     const std::string& why) {
    const MemoryUse now = MemoryOf(t.process);
    std::printf("     %s: peak working set %s (%s at start, %s now)\n", what.c_str(),
                MegabytesText(now.peakWorkingSet).c_str(),
                MegabytesText(start.peakWorkingSet).c_str(), MegabytesText(now.workingSet).c_str());
    Check(
        start.known && now.known && now.peakWorkingSet <= start.peakWorkingSet + allowance,
        Format("%s: the peak working set grows by at most %s (%s)", what.c_str(),
               MegabytesText(allowance).c_str(), why.c_str()),
        start.known && now.known
            ? Format("grew by %s", MegabytesText(now.peakWorkingSet - start.peakWorkingSet).c_str())
            : "GetProcessMemoryInfo failed");
}

// ---- Clipboard ---------------------------------------------------------------------------

namespace {
bool OpenClipboardBounded(HWND owner) {
    return WaitUntil([&] { return OpenClipboard(owner) != 0; }, 3000, 20);
}
}  // namespace

bool ClipboardClear() {
    if (!OpenClipboardBounded(nullptr)) return false;
    EmptyClipboard();
    CloseClipboard();
    return true;
}

bool ClipboardPutText(const char* text, bool beside) {
    if (!OpenClipboardBounded(DriverWindow())) return false;
    if (!beside) EmptyClipboard();
    const size_t n = std::strlen(text) + 1;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
    std::memcpy(GlobalLock(h), text, n);
    GlobalUnlock(h);
    const bool ok = SetClipboardData(CF_TEXT, h) != nullptr;
    CloseClipboard();
    return ok;
}

std::string ClipboardText() {
    std::string text;
    if (!ClipboardHas(CF_TEXT) || !OpenClipboardBounded(DriverWindow())) return text;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        if (const auto* p = static_cast<const char*>(GlobalLock(h))) {
            text.assign(p, strnlen(p, GlobalSize(h)));
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return text;
}

int ClipboardFormatCount() {
    return CountClipboardFormats();
}

bool ClipboardHas(UINT format) {
    return IsClipboardFormatAvailable(format) != 0;
}

std::vector<unsigned char> GlobalBytes(HGLOBAL block) {
    std::vector<unsigned char> bytes;
    if (const auto* p = static_cast<const unsigned char*>(GlobalLock(block))) {
        bytes.assign(p, p + GlobalSize(block));
        GlobalUnlock(block);
    }
    return bytes;
}

std::vector<unsigned char> ClipboardBytes(UINT format) {
    std::vector<unsigned char> bytes;
    if (!ClipboardHas(format) || !OpenClipboardBounded(DriverWindow())) return bytes;
    if (HANDLE h = GetClipboardData(format)) bytes = GlobalBytes(h);
    CloseClipboard();
    return bytes;
}

DropBlock ReadDrop() {
    DropBlock block;
    if (!ClipboardHas(CF_HDROP) || !OpenClipboardBounded(DriverWindow())) return block;
    HANDLE h = GetClipboardData(CF_HDROP);
    if (h) {
        block.present = true;
        block.size = GlobalSize(h);
        block.bytes = GlobalBytes(h);
        auto drop = static_cast<HDROP>(h);
        auto file = [&](UINT i) {
            std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
            DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size()));
            name.resize(name.size() - 1);
            return name;
        };
        block.count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < block.count && i < 10000; ++i)
            block.files.push_back(file(i));
        if (block.count > 0) block.last = file(block.count - 1);
    }
    CloseClipboard();
    return block;
}

std::string FirstDifference(const std::vector<unsigned char>& got,
                            const std::vector<unsigned char>& want) {
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    return Format("%zu bytes, expected %zu; first difference at offset %zu: %s vs %s", got.size(),
                  want.size(), i, i < got.size() ? Format("%02X", got[i]).c_str() : "end",
                  i < want.size() ? Format("%02X", want[i]).c_str() : "end");
}

std::vector<unsigned char> ExpectedDrop(const std::vector<std::wstring>& paths) {
    std::u16string units;
    for (const std::wstring& p : paths) {
        units.append(p.begin(), p.end());
        units.push_back(0);
    }
    return sonvista::support::ExpectedDropBlock(units);
}

void CheckDrop(const std::string& what, const std::vector<std::wstring>& paths) {
    if (!Check(WaitUntil([] { return ClipboardHas(CF_HDROP); }, 3000),
               what + ": a file list arrives on the clipboard")) {
        return;
    }
    const DropBlock block = ReadDrop();
    const std::vector<unsigned char> want = ExpectedDrop(paths);
    size_t staged = 0;
    for (const std::wstring& p : paths)
        staged += p.size() + 1;
    Check(block.size == 2 * staged + 25,
          Format("%s: GlobalSize is 2T+25 = %zu", what.c_str(), 2 * staged + 25),
          Format("%zu", static_cast<size_t>(block.size)));
    Check(block.bytes == want, what + ": header, UTF-16 paths in list order, five zero bytes",
          FirstDifference(block.bytes, want));
    std::string listed;
    for (const std::wstring& f : block.files) {
        listed += '[';
        listed += Escape(f);
        listed += "] ";
    }
    Check(block.files == paths, what + ": DragQueryFileW reads the same paths", listed);
}

std::wstring Widen(const std::string& ascii) {
    std::wstring out;
    for (unsigned char c : ascii)
        out += static_cast<wchar_t>(c);
    return out;
}

// ---- Files -------------------------------------------------------------------------------

bool WriteBytes(const std::string& path, const std::string& bytes) {
    const int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), n);
    wide.resize(wide.size() - 1);
    return WriteBytes(wide, bytes);
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok =
        WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    CloseHandle(f);
    return ok;
}

}  // namespace e2e
