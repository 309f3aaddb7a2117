// The commands of the list: the Edit menu, the rows' context menu with what it greys, Copy as
// path's text, and Open, which starts no program a playlist names.
#include "harness.h"
#include "scenarios.h"

#include <tlhelp32.h>

#include <set>

namespace e2e {

namespace {

const char kDir[] = "C:\\test\\cmd";
// Rows: a file that is there, one that is not, a stream, a program, a file named relative to
// the playlist's folder, a text file, a script, a file with no type, a program named as an
// mp3, a document of a type registered for the test, a file of a type no program opens.
enum {
    kSong,
    kGone,
    kRadio,
    kProgram,
    kRelative,
    kText,
    kScript,
    kNoType,
    kDisguised,
    kDocument,
    kUnknown,
    kRows
};

// The registered type: opened with Notepad, through a class of its own as an installer
// registers it.
bool RegisterDocumentType(bool on) {
    if (!on) {
        const bool type = RegDeleteTreeA(HKEY_CLASSES_ROOT, ".svdoc") == ERROR_SUCCESS;
        return RegDeleteTreeA(HKEY_CLASSES_ROOT, "svdocfile") == ERROR_SUCCESS && type;
    }
    const char name[] = "svdocfile";
    const char command[] = "C:\\windows\\notepad.exe \"%1\"";
    return RegSetKeyValueA(HKEY_CLASSES_ROOT, ".svdoc", nullptr, REG_SZ, name, sizeof name) ==
               ERROR_SUCCESS &&
           RegSetKeyValueA(HKEY_CLASSES_ROOT, "svdocfile\\shell\\open\\command", nullptr, REG_SZ,
                           command, sizeof command) == ERROR_SUCCESS;
}

bool StartWithCommandList(Target& t) {
    CreateDirectoryA(kDir, nullptr);
    CreateDirectoryA("C:\\test\\cmd\\music", nullptr);
    bool ok = WriteBytes("C:\\test\\cmd\\a.mp3", "not really audio") &&
              WriteBytes("C:\\test\\cmd\\music\\b.mp3", "not really audio") &&
              WriteBytes("C:\\test\\cmd\\notes.txt", "text") &&
              WriteBytes("C:\\test\\cmd\\run.bat", "@echo started\r\n") &&
              WriteBytes("C:\\test\\cmd\\README", "no type") &&
              WriteBytes("C:\\test\\cmd\\letter.svdoc", "a letter") &&
              WriteBytes("C:\\test\\cmd\\data.svzzz", "data") &&
              CopyFileA("C:\\windows\\notepad.exe", "C:\\test\\cmd\\disguised.mp3", FALSE);
    ok = WriteBytes("C:\\test\\cmd\\list.m3u",
                    "#EXTM3U\r\n"
                    "#EXTINF:1,Song\r\nC:\\test\\cmd\\a.mp3\r\n"
                    "#EXTINF:1,Gone\r\nC:\\test\\cmd\\gone.mp3\r\n"
                    "#EXTINF:1,Radio\r\nhttp://radio.example/live\r\n"
                    "#EXTINF:1,Program\r\nC:\\windows\\notepad.exe\r\n"
                    "#EXTINF:1,Relative\r\nmusic\\b.mp3\r\n"
                    "#EXTINF:1,Notes\r\nC:\\test\\cmd\\notes.txt\r\n"
                    "#EXTINF:1,Script\r\nC:\\test\\cmd\\run.bat\r\n"
                    "#EXTINF:1,Readme\r\nC:\\test\\cmd\\README\r\n"
                    "#EXTINF:1,Disguised\r\nC:\\test\\cmd\\disguised.mp3\r\n"
                    "#EXTINF:1,Document\r\nC:\\test\\cmd\\letter.svdoc\r\n"
                    "#EXTINF:1,Unknown\r\nC:\\test\\cmd\\data.svzzz\r\n") &&
         ok;
    if (!Check(ok, "the playlist and its files are written") || !t.Start()) return false;
    return Check(t.OpenPlaylistIn(kDir, "list.m3u") && t.RowCount() == kRows, "list.m3u is listed",
                 Format("%d rows", t.RowCount()));
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines)
        all += (all.empty() ? "" : " | ") + line;
    return Quote(all);
}

// Opens the context menu with `open`, compares its items and closes it with Escape.
void CheckContextMenu(Target& t, const std::string& what, const std::function<void()>& open,
                      const std::vector<std::string>& want) {
    open();
    HWND menu = WaitPopupMenu(t);
    if (!Check(menu != nullptr, what + ": a context menu shows")) return;
    const std::vector<std::string> got = MenuLines(t, menu, -1);
    Check(got == want, what + ": its items and their states", Lines(got));
    Tap(VK_ESCAPE);
    WaitUntil([&] { return !IsWindowVisible(menu); }, 2000);
}

const std::vector<std::string> RowMenu(bool open, bool location, bool properties) {
    return {std::string(open ? "+" : "-") + "&Open\tEnter",
            std::string(location ? "+" : "-") + "Open file &location",
            "---",
            "+&Copy\tCtrl+C",
            "+Copy as &path\tCtrl+Shift+C",
            "---",
            std::string(properties ? "+" : "-") + "P&roperties\tAlt+Enter"};
}

std::set<DWORD> Processes() {
    std::set<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return ids;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry))
        ids.insert(entry.th32ProcessID);
    CloseHandle(snapshot);
    return ids;
}

// The processes that are there now and were not in `before`, by name.
std::vector<std::pair<DWORD, std::string>> NewProcesses(const std::set<DWORD>& before) {
    std::vector<std::pair<DWORD, std::string>> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return found;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (before.count(entry.th32ProcessID)) continue;
        std::string name;
        for (const wchar_t* c = entry.szExeFile; *c; ++c)
            name += *c < 0x80 ? static_cast<char>(*c) : '?';
        found.emplace_back(entry.th32ProcessID, name);
    }
    CloseHandle(snapshot);
    return found;
}

std::string Names(const std::vector<std::pair<DWORD, std::string>>& processes) {
    std::string names;
    for (const auto& [id, name] : processes)
        names += (names.empty() ? "" : ", ") + name;
    return names.empty() ? "none" : names;
}

}  // namespace

void EditMenuScenario() {
    BeginScenario("edit-menu");
    Target t;
    if (!StartWithCommandList(t)) return;
    // Nothing selected: the copies are greyed, the selection's commands are not.
    t.MakeForeground();
    Chord({VK_MENU, 'E'});
    HWND menu = WaitPopupMenu(t);
    if (!Check(menu != nullptr, "Alt+E opens the Edit menu")) return;
    const std::vector<std::string> edit = MenuLines(t, menu, -1);
    Check(edit == std::vector<std::string>{"-&Copy\tCtrl+C", "-Copy as &path\tCtrl+Shift+C", "---",
                                           "+Select &all\tCtrl+A", "+Select &missing",
                                           "+&Invert selection", "---", "-Fil&ter\tCtrl+F"},
          "the Edit menu's items, their keys, and with no row selected the copies greyed",
          Lines(edit));
    Check(MenuLines(t, t.main, 1) == edit, "Edit is the bar's second menu, between File and Help");
    Check(MenuLines(t, t.main, 0) == std::vector<std::string>{"+&Open", "+&Exit"} &&
              MenuLines(t, t.main, 2) == std::vector<std::string>{"+&About", "+A&uthor"},
          "File and Help are as they were",
          Lines(MenuLines(t, t.main, 0)) + " " + Lines(MenuLines(t, t.main, 2)));
    // Select missing, from the open menu by its access key.
    Tap('M');
    Check(WaitUntil([&] { return t.SelectedCount() == 1 && t.GetRow(kGone).selected; }, 2000),
          "Edit > Select missing selects the one row whose file is not there",
          Format("%d selected", t.SelectedCount()));
    Check(t.ButtonEnabled(kCopyButton), "the Copy button follows the selection");
    t.OpenMenuAndChoose('E', 'I');
    Check(WaitUntil([&] { return t.SelectedCount() == kRows - 1 && !t.GetRow(kGone).selected; },
                    2000),
          "Edit > Invert selection selects every other row", Format("%d", t.SelectedCount()));
    t.Close();
}

void RowMenuScenario() {
    BeginScenario("row-menu");
    Target t;
    if (!StartWithCommandList(t)) return;
    auto rightClick = [&](int row) { return [&t, row] { RightClick(t.RowPoint(row)); }; };
    CheckContextMenu(t, "a right-click on the missing file", rightClick(kGone),
                     RowMenu(false, true, false));
    Check(t.SelectedCount() == 1 && t.GetRow(kGone).selected,
          "the right-click selected the row alone");
    CheckContextMenu(t, "a right-click on the stream", rightClick(kRadio),
                     RowMenu(false, false, false));
    CheckContextMenu(t, "a right-click on a file that is there", rightClick(kSong),
                     RowMenu(true, true, true));

    // From the keyboard, at the focused row.
    Click(t.RowPoint(kGone));
    const RECT row = t.RowRect(kGone);
    CheckContextMenu(
        t, "Shift+F10 on the missing file",
        [&] {
            Chord({VK_SHIFT, VK_F10});
            if (HWND menu = WaitPopupMenu(t)) {
                const RECT at = WindowRect(menu);
                Check(at.top >= row.top && at.top <= row.bottom + 4,
                      "the menu shows at the focused row",
                      RectText(at) + " against the row's " + RectText(row));
            }
        },
        RowMenu(false, true, false));
    CheckContextMenu(
        t, "the menu key on a file that is there",
        [&] {
            Click(t.RowPoint(kSong));
            Tap(VK_APPS);
        },
        RowMenu(true, true, true));

    // Below the rows: Select all and the open command.
    RECT list = ClientRectOnScreen(t.list);
    const POINT below{t.RowPoint(kNoType).x, (t.RowRect(kNoType).bottom + list.bottom) / 2};
    CheckContextMenu(t, "a right-click below the rows", [&] { RightClick(below); },
                     {"+Select &all\tCtrl+A", "+&Open playlist..."});
    RightClick(below);
    if (WaitPopupMenu(t)) Tap('A');
    Check(WaitUntil([&] { return t.SelectedCount() == kRows; }, 2000),
          "its Select all selects every row", Format("%d", t.SelectedCount()));
    t.Close();
}

void CopyAsPathScenario() {
    BeginScenario("copy-as-path");
    Target t;
    if (!StartWithCommandList(t)) return;
    const std::wstring want =
        L"\"C:\\test\\cmd\\gone.mp3\"\r\nhttp://radio.example/live\r\n"
        L"\"C:\\test\\cmd\\music\\b.mp3\"";
    auto clipboardText = [] {
        const std::vector<unsigned char> bytes = ClipboardBytes(CF_UNICODETEXT);
        std::wstring text(bytes.size() / 2, L'\0');
        if (!bytes.empty()) memcpy(text.data(), bytes.data(), text.size() * 2);
        return text.substr(0, text.find(L'\0'));
    };
    // Selected out of order: the text keeps the list's order.
    Click(t.RowPoint(kRelative));
    Click(t.RowPoint(kGone), true);
    Click(t.RowPoint(kRadio), true);
    ClipboardClear();
    Chord({VK_CONTROL, VK_SHIFT, 'C'});
    Check(WaitUntil([&] { return ClipboardHas(CF_UNICODETEXT); }, 3000) && clipboardText() == want,
          "Ctrl+Shift+C: each full path quoted, the stream as listed, CR LF between, none after",
          Escape(clipboardText()));
    Check(!ClipboardHas(CF_HDROP), "Copy as path puts no file list on the clipboard");
    ClipboardClear();
    RightClick(t.RowPoint(kGone));
    if (WaitPopupMenu(t)) Tap('P');
    Check(WaitUntil([&] { return ClipboardHas(CF_UNICODETEXT); }, 3000) && clipboardText() == want,
          "the context menu's Copy as path gives the same text", Escape(clipboardText()));
    t.Close();
}

void OpenSafetyScenario() {
    BeginScenario("open-safety");
    Target t;
    if (!StartWithCommandList(t)) return;
    if (!Check(RegisterDocumentType(true), "the type .svdoc is registered")) return;
    const std::string kRefused = "Sonvista does not start programs from a playlist.";
    const std::string kNoProgram = "No program is set to open files of this type.";
    struct Case {
        const char* what;
        int row;
        std::string says;  // what the box says; empty: nothing at all happens
    };
    const Case cases[] = {
        {"a program", kProgram, kRefused},
        {"a script", kScript, kRefused},
        {"a program named as an mp3", kDisguised, kRefused},
        {"a file with no type", kNoType, kNoProgram},
        {"a type no program opens", kUnknown, kNoProgram},
        {"a stream", kRadio, ""},
        {"a missing file", kGone, ""},
    };
    for (const Case& c : cases) {
        const std::set<DWORD> before = Processes();
        Click(t.RowPoint(c.row));
        Tap(VK_RETURN);
        HWND box = t.WaitDialog("Sonvista", c.says.empty() ? 1500 : 5000);
        if (!c.says.empty()) {
            HWND text = box ? GetDlgItem(box, 0xFFFF) : nullptr;
            Check(text && TextOf(text) == c.says, std::string(c.what) + ": Enter; Sonvista says so",
                  text ? Quote(TextOf(text)) : "no box");
            if (box) {
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                WaitUntil([&] { return !IsWindowVisible(box); }, 2000);
            }
        } else {
            Check(box == nullptr, std::string(c.what) + ": Enter; nothing is said");
        }
        Settle(500);
        const auto started = NewProcesses(before);
        Check(started.empty(), std::string(c.what) + ": no process is started", Names(started));
    }
    // The same through the context menu: its Open is there for a program that exists.
    {
        const std::set<DWORD> before = Processes();
        RightClick(t.RowPoint(kProgram));
        if (WaitPopupMenu(t)) Tap('O');
        HWND box = t.WaitDialog("Sonvista");
        Check(box != nullptr, "the context menu's Open on a program: refused with the message");
        if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
        Settle(500);
        const auto started = NewProcesses(before);
        Check(started.empty(), "the context menu's Open on a program: no process is started",
              Names(started));
    }
    // A document opens with the program its type names.
    {
        const std::set<DWORD> before = Processes();
        DoubleClick(t.RowPoint(kDocument));
        std::vector<std::pair<DWORD, std::string>> started;
        WaitUntil(
            [&] {
                started = NewProcesses(before);
                return !started.empty();
            },
            10000);
        Check(started.size() == 1 && started[0].second == "notepad.exe",
              "a double-click on a document opens it with the program its type names",
              Names(started));
        for (const auto& [id, name] : started) {
            if (HANDLE p = OpenProcess(PROCESS_TERMINATE, FALSE, id)) {
                TerminateProcess(p, 0);
                CloseHandle(p);
            }
        }
    }
    RegisterDocumentType(false);
    t.Close();
}

}  // namespace e2e
