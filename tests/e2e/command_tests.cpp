// The commands of the list: the Edit menu, the rows' context menu with what it greys, Copy as
// path's text, and Open, which starts no program a playlist names.
#include "harness.h"
#include "scenarios.h"

#include <tlhelp32.h>

#include <set>

namespace e2e {

namespace {

// The folder every scenario here writes its playlists and test files into.
const char kDir[] = "C:\\test\\cmd";
// Rows: a file that is there, one that is not, a stream, a program, a file named relative to
// the playlist's folder, a text file, a script, a file with no type, a program named as an
// mp3, a document of a type registered for the test, a file of a type no program opens.
enum {
    // Each value is a row's index in list.m3u's file order, so the entries written in
    // StartWithCommandList must keep this order. kRows, the count, is 11, which the status texts
    // below give.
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

// The registered type, through a class of its own as an installer registers it: its program
// copies the document to C:\test\cmd\opened.txt, for the test to see that it was given it.
bool RegisterDocumentType(bool on) {
    // Off: both keys are deleted. The type's deletion runs first so the class's is tried too, and
    // the result is true only when both succeeded.
    if (!on) {
        const bool type = RegDeleteTreeA(HKEY_CLASSES_ROOT, ".svdoc") == ERROR_SUCCESS;
        return RegDeleteTreeA(HKEY_CLASSES_ROOT, "svdocfile") == ERROR_SUCCESS && type;
    }
    // sizeof name and sizeof command include the terminating zero, which REG_SZ data should count.
    const char name[] = "svdocfile";
    const char command[] =
        "C:\\windows\\system32\\cmd.exe /c copy \"%1\" C:\\test\\cmd\\opened.txt";
    // The extension's default value names the class, and the class's shell\open\command holds the
    // command line, where %1 stands for the document's path.
    return RegSetKeyValueA(HKEY_CLASSES_ROOT, ".svdoc", nullptr, REG_SZ, name, sizeof name) ==
               ERROR_SUCCESS &&
           RegSetKeyValueA(HKEY_CLASSES_ROOT, "svdocfile\\shell\\open\\command", nullptr, REG_SZ,
                           command, sizeof command) == ERROR_SUCCESS;
}

bool StartWithCommandList(Target& t) {
    // The results are ignored, so folders left by an earlier run are fine.
    CreateDirectoryA(kDir, nullptr);
    CreateDirectoryA("C:\\test\\cmd\\music", nullptr);
    // Writes every file the playlist names except gone.mp3, which is never written so that its row
    // is the missing one. disguised.mp3 is a copy of a real program under an audio name.
    bool ok = WriteBytes("C:\\test\\cmd\\a.mp3", "not really audio") &&
              WriteBytes("C:\\test\\cmd\\music\\b.mp3", "not really audio") &&
              WriteBytes("C:\\test\\cmd\\notes.txt", "text") &&
              WriteBytes("C:\\test\\cmd\\run.bat", "@echo started\r\n") &&
              WriteBytes("C:\\test\\cmd\\README", "no type") &&
              WriteBytes("C:\\test\\cmd\\letter.svdoc", "a letter") &&
              WriteBytes("C:\\test\\cmd\\data.svzzz", "data") &&
              CopyFileA("C:\\windows\\notepad.exe", "C:\\test\\cmd\\disguised.mp3", FALSE);
    // The entries follow the enum's order; ok stays last in the && so the playlist is written even
    // when a file above failed.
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

// Joins the lines with " | " into one quoted string for a check's detail.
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
    // Waiting until the menu is hidden keeps a later WaitPopupMenu from finding this one; the
    // wait's result is not checked.
    WaitUntil([&] { return !IsWindowVisible(menu); }, 2000);
}

// The row menu in the form MenuLines gives it, as this file compares it: "+" before an enabled
// item, "-" before a greyed one, "---" for a separator. Copy and Copy as path are enabled in every
// case; Open, Open file location and Properties follow the three flags.
const std::vector<std::string> RowMenu(bool open, bool location, bool properties) {
    return {std::string(open ? "+" : "-") + "&Open\tEnter",
            std::string(location ? "+" : "-") + "Open file &location",
            "---",
            "+&Copy\tCtrl+C",
            "+Copy as &path\tCtrl+Shift+C",
            "---",
            std::string(properties ? "+" : "-") + "P&roperties\tAlt+Enter"};
}

// The ids of the processes running now, from one snapshot; empty when no snapshot can be taken.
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
        // The name is cut to ASCII, with any other character written as '?', for a check's detail.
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
    // "none" for an empty list, so a failed check's detail is never blank.
    return names.empty() ? "none" : names;
}

// The list's header, the screen rectangle of a column's button on it, and the arrow it shows:
// 1 up, -1 down, 0 none.
HWND HeaderOf(Target& t) {
    // The header is the list's descendant of class SysHeader32.
    return FindDescendant(t.list, [](HWND w) { return ClassOf(w) == "SysHeader32"; });
}
RECT HeaderItemRect(Target& t, int column) {
    HWND header = HeaderOf(t);
    // The message's pointer is used in the header's process, so the rectangle is written into a
    // Remote block for the target's process and read back. Its two corners are then mapped from
    // the header to the screen.
    Remote mem(t.process, sizeof(RECT));
    RECT r{};
    SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(mem.At()));
    mem.Read(&r, sizeof r, mem.At());
    MapWindowPoints(header, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}
int HeaderArrow(Target& t, int column) {
    HWND header = HeaderOf(t);
    Remote mem(t.process, sizeof(HDITEMW));
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    // The mask is written into the block first, so the header fills in only the format; the arrow
    // is read from HDF_SORTUP and HDF_SORTDOWN.
    mem.Write(&item, sizeof item);
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(mem.At()));
    mem.Read(&item, sizeof item, mem.At());
    return (item.fmt & HDF_SORTUP) ? 1 : (item.fmt & HDF_SORTDOWN) ? -1 : 0;
}

// The rows' names in the order shown, joined by commas with no spaces, for example
// "a,B2,b2,b10,c". A row with an empty name gives a leading comma, as in ",a,b2,c1".
std::string Names(Target& t) {
    std::string names;
    for (int i = 0; i < t.RowCount(); ++i) {
        if (i > 0) names += ',';
        names += t.GetRow(i).name;
    }
    return names;
}

}  // namespace

void SortScenario() {
    BeginScenario("sort");
    const char list[] = "C:\\test\\cmd\\sort.m3u";
    CreateDirectoryA(kDir, nullptr);
    // The names test number order (b2 before b10), ignoring case (B2 and b2 tie), and ties kept in
    // file order (B2, row 1, before b2, row 4). The file order is b10, B2, c, a, b2.
    WriteBytes(list,
               "#EXTINF:1,b10\r\nC:\\test\\cmd\\s1.mp3\r\n#EXTINF:1,B2\r\nC:\\test\\cmd\\s2.mp3\r\n"
               "#EXTINF:1,c\r\nC:\\test\\cmd\\s3.mp3\r\n#EXTINF:1,a\r\nC:\\test\\cmd\\s4.mp3\r\n"
               "#EXTINF:1,b2\r\nC:\\test\\cmd\\s5.mp3\r\n");
    Target t;
    if (!t.Start()) return;
    if (!Check(t.OpenPlaylist(list) && t.RowCount() == 5, "sort.m3u is listed")) return;
    // B2 (row 1) selected with c (row 2), c focused.
    Click(t.RowPoint(1));
    Click(t.RowPoint(2), true);
    struct Step {
        const char* what;
        const char* names;
        int arrow;
        int b2, c;  // where B2 and c are then
    };
    // Three clicks on the Name header go ascending, then descending, then back to file order. b2
    // and c give where B2 and c stand after each click; descending keeps ties in file order too,
    // so B2 still precedes b2.
    const Step steps[] = {
        {"the first click sorts by name, ascending, numbers by value, case aside, ties in file "
         "order",
         "a,B2,b2,b10,c", 1, 1, 4},
        {"the second click sorts descending, ties still in file order", "c,b10,B2,b2,a", -1, 2, 0},
        {"the third click goes back to the file's order, with no arrow", "b10,B2,c,a,b2", 0, 1, 2},
    };
    for (const Step& step : steps) {
        // Column 0 is Name; column 1 must show no arrow at any step.
        Click(Center(HeaderItemRect(t, 0)));
        Check(WaitUntil([&] { return Names(t) == step.names; }, 3000), step.what, Names(t));
        Check(HeaderArrow(t, 0) == step.arrow && HeaderArrow(t, 1) == 0,
              std::string(step.what) + ": the Name header's arrow",
              Format("%d %d", HeaderArrow(t, 0), HeaderArrow(t, 1)));
        Check(t.SelectedCount() == 2 && t.GetRow(step.b2).selected && t.GetRow(step.c).selected,
              std::string(step.what) + ": B2 and c stay selected",
              Format("%d selected", t.SelectedCount()));
        Check(t.FocusedRow() == step.c, std::string(step.what) + ": c keeps the focus",
              Format("%d", t.FocusedRow()));
        // Only the two sorted steps check the clipboard: CheckDrop compares what Ctrl+C put there
        // with these paths in this order.
        if (step.arrow == 1) {
            // Copy gives the rows in the order shown.
            ClipboardClear();
            Chord({VK_CONTROL, 'C'});
            CheckDrop(std::string(step.what) + ": Ctrl+C copies B2 before c",
                      {L"C:\\test\\cmd\\s2.mp3", L"C:\\test\\cmd\\s3.mp3"});
        }
        if (step.arrow == -1) {
            ClipboardClear();
            Chord({VK_CONTROL, 'C'});
            CheckDrop(std::string(step.what) + ": Ctrl+C copies c before B2",
                      {L"C:\\test\\cmd\\s3.mp3", L"C:\\test\\cmd\\s2.mp3"});
        }
    }
    t.Close();
}

// The bytes of a file, empty when it cannot be read.
std::string FileBytes(const char* path) {
    std::string bytes;
    const HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char block[4096];
    DWORD read = 0;
    // Reads in 4 KB blocks until ReadFile fails or reports 0 bytes at the end of the file.
    while (ReadFile(file, block, sizeof block, &read, nullptr) && read != 0)
        bytes.append(block, read);
    CloseHandle(file);
    return bytes;
}

void SaveAsScenario() {
    BeginScenario("save-as");
    const char list[] = "C:\\test\\cmd\\saveas.m3u8";
    const char saved[] = "C:\\test\\cmd\\out\\saved.m3u8";
    CreateDirectoryA(kDir, nullptr);
    CreateDirectoryA("C:\\test\\cmd\\out", nullptr);
    // Deleted first so the wait below sees only a file this run saved.
    DeleteFileA(saved);
    // Mixes a name beside the playlist (sb.mp3), one under a subfolder (out\sc.mp3), a full path,
    // and a stream with no #EXTINF line, whose empty name sorts first.
    WriteBytes(list,
               "#EXTINF:1,b2\r\nsb.mp3\r\n#EXTINF:1,c1\r\nout\\sc.mp3\r\n"
               "#EXTINF:1,a\r\nC:\\test\\cmd\\sa.mp3\r\nhttp://radio.example/live\r\n");
    Target t;
    if (!t.Start()) return;
    if (!Check(t.OpenPlaylist(list) && t.RowCount() == 4, "saveas.m3u8 is listed")) return;
    Click(Center(HeaderItemRect(t, 0)));
    Check(WaitUntil([&] { return Names(t) == ",a,b2,c1"; }, 3000), "sorted by name", Names(t));
    t.MakeForeground();
    Chord({VK_CONTROL, 'S'});
    HWND dialog = t.WaitOpenDialog();
    if (!Check(dialog != nullptr, "Ctrl+S opens the save dialog")) return;
    Check(t.SubmitOpenDialog(dialog, std::string(saved)), "the new file's name is given");
    // Waits up to 10 seconds for the dialog to close and the file to hold bytes.
    Check(WaitUntil([&] { return !IsWindow(dialog) && !FileBytes(saved).empty(); }, 10000),
          "the playlist is saved");
    // The order shown; beside the new file, where it lies under its folder, relative; else
    // full; the stream as it was.
    Check(FileBytes(saved) ==
              "#EXTM3U\r\nhttp://radio.example/live\r\n#EXTINF:-1,a\r\nC:\\test\\cmd\\sa.mp3\r\n"
              "#EXTINF:-1,b2\r\nC:\\test\\cmd\\sb.mp3\r\n#EXTINF:-1,c1\r\nsc.mp3\r\n",
          "the file holds the rows in the order shown, each where its file is", FileBytes(saved));
    // Opened again: the same rows, in that order, naming the same files.
    if (Check(t.OpenPlaylist(saved) && t.RowCount() == 4, "the saved playlist opens")) {
        Check(Names(t) == ",a,b2,c1", "its rows in the saved order", Names(t));
        // Row 3 is c1 in the saved order; its path is relative to out, where the new file lies, so
        // copying it gives out\sc.mp3.
        Click(t.RowPoint(3));
        ClipboardClear();
        Chord({VK_CONTROL, 'C'});
        CheckDrop("a relative row names the same file from the new folder",
                  {L"C:\\test\\cmd\\out\\sc.mp3"});
    }
    t.Close();
}

void StatusScenario() {
    BeginScenario("status");
    Target t;
    if (!StartWithCommandList(t)) return;
    auto status = [&] { return TextOf(t.statusbar); };
    // The status at rest for list.m3u: 11 entries, gone.mp3 missing, and one stream.
    const std::string rest = "11 entries \xB7 1 missing \xB7 1 stream";
    Check(WaitUntil([&] { return status() == rest; }, 3000),
          "at rest: the entries, the missing files and the streams", Quote(status()));
    Click(t.RowPoint(kSong));
    Click(t.RowPoint(kRadio), true);
    Check(WaitUntil([&] { return status() == rest + " \xB7 2 selected"; }, 2000),
          "with rows selected, how many", Quote(status()));
    // The same clicks again take both rows out of the selection, leaving none.
    Click(t.RowPoint(kRadio), true);
    Click(t.RowPoint(kSong), true);
    Check(WaitUntil([&] { return status() == rest; }, 2000), "none selected: no count of them",
          Quote(status()));
    t.Close();

    // Numbers grouped as the user writes them.
    std::string big;
    // Writes 1,234 entries named none0000.mp3 to none1233.mp3, none of which exist, plus two
    // streams: 1,236 entries in all, with no #EXTM3U line.
    for (int i = 0; i < 1234; ++i)
        big += Format("C:\\test\\cmd\\none%04d.mp3\r\n", i);
    big += "http://radio.example/a\r\nhttp://radio.example/b\r\n";
    WriteBytes("C:\\test\\cmd\\big.m3u", big);
    Target b;
    if (!b.Start() || !Check(b.OpenPlaylist("C:\\test\\cmd\\big.m3u"), "big.m3u is listed")) return;
    Click(b.RowPoint(0));
    // Ctrl+A with the focus in the list selects every row, so the selected count is above a
    // thousand too.
    Chord({VK_CONTROL, 'A'});
    Check(WaitUntil(
              [&] {
                  return TextOf(b.statusbar) ==
                         "1,236 entries \xB7 1,234 missing \xB7 2 streams \xB7 1,236 selected";
              },
              5000),
          "numbers grouped by thousands", Quote(TextOf(b.statusbar)));
    b.Close();
}

void FilterScenario() {
    BeginScenario("filter");
    Target t;
    if (!StartWithCommandList(t)) return;
    HWND box = FindDescendant(t.main, [](HWND w) { return ClassOf(w) == "Edit"; });
    if (!Check(box != nullptr, "a filter box")) return;
    const RECT toolbar = WindowRect(t.toolbar), at = WindowRect(box);
    // At the right means its right edge is within the toolbar and past the toolbar's middle, with
    // its top and bottom inside it.
    Check(at.right <= toolbar.right && at.right > (toolbar.left + toolbar.right) / 2 &&
              at.top >= toolbar.top && at.bottom <= toolbar.bottom,
          "it sits at the right of the toolbar", RectText(at) + " in " + RectText(toolbar));
    // The cue, grey, while the box is empty and without the focus.
    auto cuePixels = [&] {
        return CountPixels(ClientRectOnScreen(box), [](int r, int g, int b) {
            // Grey means equal red, green and blue between 64 and 192, which leaves out white and
            // black.
            return r == g && g == b && r >= 64 && r <= 192;
        });
    };
    // A click in the list takes the focus away from the box, so the cue shows.
    Click(t.RowPoint(kSong));
    Check(WaitUntil([&] { return cuePixels() >= 10; }, 2000), "an empty box shows its cue text",
          Format("%d grey pixels", cuePixels()));
    auto status = [&] { return TextOf(t.statusbar); };
    Chord({VK_CONTROL, 'F'});
    Check(WaitUntil([&] { return t.FocusWindow() == box; }, 2000), "Ctrl+F puts the focus in it");
    Check(WaitUntil([&] { return cuePixels() < 3; }, 2000), "with the focus the cue goes",
          Format("%d grey pixels", cuePixels()));

    // Every row whose name or location holds the word.
    TypeText(L"mp3");
    // Of the 11 rows, the four whose location holds mp3: a.mp3, gone.mp3, music\b.mp3 and
    // disguised.mp3.
    Check(WaitUntil([&] { return t.RowCount() == 4; }, 3000) &&
              Names(t) == "Song,Gone,Relative,Disguised",
          "typing narrows the list to the rows that hold the word", Names(t));
    // One is selected: Song, clicked earlier, is still selected and among the four shown.
    Check(WaitUntil(
              [&] {
                  return status() ==
                         "4 of 11 entries \xB7 1 missing \xB7 1 stream \xB7 1 "
                         "selected";
              },
              2000),
          "the status says how many of the entries are shown", Quote(status()));
    // The focus is still in the box, so Ctrl+A must leave the list's selection at one.
    Chord({VK_CONTROL, 'A'});
    Settle(300);
    Check(t.SelectedCount() == 1, "Ctrl+A in the box is the box's own, not Select all",
          Format("%d selected", t.SelectedCount()));

    // Select all and Copy act on the rows shown.
    Click(t.RowPoint(0));
    Chord({VK_CONTROL, 'A'});
    Check(WaitUntil([&] { return t.SelectedCount() == 4; }, 2000), "Select all selects the 4 shown",
          Format("%d", t.SelectedCount()));
    ClipboardClear();
    Chord({VK_CONTROL, 'C'});
    CheckDrop("Copy gives the shown rows",
              {L"C:\\test\\cmd\\a.mp3", L"C:\\test\\cmd\\gone.mp3", L"C:\\test\\cmd\\music\\b.mp3",
               L"C:\\test\\cmd\\disguised.mp3"});

    // A second word narrows further; the rows left keep their selection.
    Chord({VK_CONTROL, 'F'});
    // End moves the caret past the text, so the word is added rather than typed over a selection.
    Tap(VK_END);
    TypeText(L" GONE");
    // Only gone.mp3 holds both mp3 and GONE, matched whatever its case; it was among the four
    // selected and stays selected.
    Check(WaitUntil([&] { return t.RowCount() == 1; }, 3000) && Names(t) == "Gone" &&
              t.SelectedCount() == 1,
          "a second word, in any case, narrows to the row holding both, still selected",
          Names(t) + Format(", %d selected", t.SelectedCount()));

    // Escape empties the box and goes back to the list.
    Tap(VK_ESCAPE);
    Check(WaitUntil([&] { return t.RowCount() == kRows; }, 3000) && TextOf(box).empty() &&
              t.FocusWindow() == t.list,
          "Escape empties the box, every row is back and the focus is in the list",
          Format("%d rows, box ", t.RowCount()) + Quote(TextOf(box)));
    // Only Gone is selected, so the three rows the second word hid come back unselected.
    Check(t.SelectedCount() == 1 && t.GetRow(kGone).selected, "Gone is still the one selected",
          Format("%d selected", t.SelectedCount()));
    Check(WaitUntil(
              [&] {
                  return status() ==
                         "11 entries \xB7 1 missing \xB7 1 stream \xB7 1 "
                         "selected";
              },
              2000),
          "the status gives every entry again", Quote(status()));
    t.Close();
}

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
    Check(edit == std::vector<std::string>{"-&Undo\tCtrl+Z", "---", "-&Copy\tCtrl+C",
                                           "-Copy as &path\tCtrl+Shift+C", "---",
                                           "+Select &all\tCtrl+A", "+Select &missing",
                                           "+&Invert selection", "---", "+&Find missing files...",
                                           "+Fil&ter\tCtrl+F"},
          "the Edit menu's items, their keys, with no row selected the copies greyed, with "
          "nothing to take back Undo greyed, and with a file missing Find missing files enabled",
          Lines(edit));
    // Index 1 of the main menu gives the same lines as the popup Alt+E opened.
    Check(MenuLines(t, t.main, 1) == edit, "Edit is the bar's second menu, between File and Help");
    Check(MenuLines(t, t.main, 0) ==
                  std::vector<std::string>{"+&Open", "+Save &As...\tCtrl+S", "+&Exit"} &&
              MenuLines(t, t.main, 2) == std::vector<std::string>{"+&About", "+A&uthor"},
          "File holds Open, Save As and Exit; Help is as it was",
          Lines(MenuLines(t, t.main, 0)) + " " + Lines(MenuLines(t, t.main, 2)));
    // Select missing, from the open menu by its access key.
    Tap('M');
    // Gone is the only row whose file is missing.
    Check(WaitUntil([&] { return t.SelectedCount() == 1 && t.GetRow(kGone).selected; }, 2000),
          "Edit > Select missing selects the one row whose file is not there",
          Format("%d selected", t.SelectedCount()));
    Check(t.ButtonEnabled(kCopyButton), "the Copy button follows the selection");
    // Alt+E, then I, the access key of Invert selection.
    t.OpenMenuAndChoose('E', 'I');
    // Inverting the one selected row gives every row but Gone: 10.
    Check(WaitUntil([&] { return t.SelectedCount() == kRows - 1 && !t.GetRow(kGone).selected; },
                    2000),
          "Edit > Invert selection selects every other row", Format("%d", t.SelectedCount()));
    t.Close();
}

void RowMenuScenario() {
    BeginScenario("row-menu");
    Target t;
    if (!StartWithCommandList(t)) return;
    // Each call makes a fresh action for CheckContextMenu; row is captured by value because the
    // action outlives the call of rightClick.
    auto rightClick = [&](int row) { return [&t, row] { RightClick(t.RowPoint(row)); }; };
    // Missing file: of the three, only Open file location is enabled. Stream: none of them. A file
    // that is there: all three.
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
    // The row's rectangle is taken before the menu opens, to compare with where the menu shows.
    const RECT row = t.RowRect(kGone);
    CheckContextMenu(
        t, "Shift+F10 on the missing file",
        [&] {
            Chord({VK_SHIFT, VK_F10});
            if (HWND menu = WaitPopupMenu(t)) {
                const RECT at = WindowRect(menu);
                // The menu's top must lie within the row, with 4 pixels of slack below it.
                Check(at.top >= row.top && at.top <= row.bottom + 4,
                      "the menu shows at the focused row",
                      RectText(at) + " against the row's " + RectText(row));
            }
        },
        RowMenu(false, true, false));
    CheckContextMenu(
        t, "the menu key on a file that is there",
        [&] {
            // Song is clicked first, so the menu key opens the menu at that focused row.
            Click(t.RowPoint(kSong));
            Tap(VK_APPS);
        },
        RowMenu(true, true, true));

    // Below the rows: Select all and the open command.
    RECT list = ClientRectOnScreen(t.list);
    const POINT below{t.RowPoint(kNoType).x, (t.RowRect(kNoType).bottom + list.bottom) / 2};
    // Away from the rows, the menu offers only Select all and Open playlist.
    CheckContextMenu(t, "a right-click below the rows", [&] { RightClick(below); },
                     {"+Select &all\tCtrl+A", "+&Open playlist..."});
    RightClick(below);
    // If the menu shows, its access key A chooses Select all.
    if (WaitPopupMenu(t)) Tap('A');
    Check(WaitUntil([&] { return t.SelectedCount() == kRows; }, 2000),
          "its Select all selects every row", Format("%d", t.SelectedCount()));
    t.Close();
}

void CopyAsPathScenario() {
    BeginScenario("copy-as-path");
    Target t;
    if (!StartWithCommandList(t)) return;
    // The list's order (Gone, Radio, Relative), although Relative was clicked first. Each file
    // path is full and quoted, the relative row resolved against the playlist's folder; the stream
    // is unquoted, and there is no line break after the last line.
    const std::wstring want =
        L"\"C:\\test\\cmd\\gone.mp3\"\r\nhttp://radio.example/live\r\n"
        L"\"C:\\test\\cmd\\music\\b.mp3\"";
    // The CF_UNICODETEXT bytes as UTF-16 units, cut at the first zero.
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
    // The right-click is on Gone, which is already selected, and the expected text is the same
    // three rows, so this click keeps the selection.
    RightClick(t.RowPoint(kGone));
    if (WaitPopupMenu(t)) Tap('P');
    Check(WaitUntil([&] { return ClipboardHas(CF_UNICODETEXT); }, 3000) && clipboardText() == want,
          "the context menu's Copy as path gives the same text", Escape(clipboardText()));
    t.Close();
}

void OpenSafetyScenario() {
    BeginScenario("open-safety");
    // Registered before the program starts, as a program installed earlier is.
    if (!Check(RegisterDocumentType(true), "the type .svdoc is registered")) return;
    Target t;
    if (!StartWithCommandList(t)) return;
    // The texts the message box must show for refused rows and for types with no program.
    const std::string kRefused = "Sonvista does not start programs from a playlist.";
    const std::string kNoProgram = "No program is set to open files of this type.";
    struct Case {
        const char* what;
        int row;
        std::string says;  // what the box says; empty: nothing at all happens
    };
    // Programs and scripts, whether named as such or disguised, are refused with a message. A file
    // with no type, or of a type no program opens, gets the no-program message. A stream or a
    // missing file gets no box at all.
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
        // Process ids are taken before each Enter, and any process that appears afterwards counts
        // against the case.
        const std::set<DWORD> before = Processes();
        Click(t.RowPoint(c.row));
        Tap(VK_RETURN);
        // Where no box is expected, the wait is 1.5 seconds, since the check there is that none
        // appears.
        HWND box = t.WaitDialog("Sonvista", c.says.empty() ? 1500 : 5000);
        if (!c.says.empty()) {
            HWND text = box ? GetDlgItem(box, 0xFFFF) : nullptr;
            Check(text && TextOf(text) == c.says, std::string(c.what) + ": Enter; Sonvista says so",
                  text ? Quote(TextOf(text)) : "no box");
            if (box) {
                // Posting IDOK closes the box as its OK button would.
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                WaitUntil([&] { return !IsWindowVisible(box); }, 2000);
            }
        } else {
            Check(box == nullptr, std::string(c.what) + ": Enter; nothing is said");
        }
        // Half a second gives a started process time to appear before the snapshot.
        Settle(500);
        const auto started = NewProcesses(before);
        Check(started.empty(), std::string(c.what) + ": no process is started", Names(started));
    }
    // The same through the context menu: its Open is there for a program that exists.
    {
        const std::set<DWORD> before = Processes();
        RightClick(t.RowPoint(kProgram));
        // O is Open's access key; Open is enabled on the program row because its file is there.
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
    DeleteFileA("C:\\test\\cmd\\opened.txt");
    Click(t.RowPoint(kDocument));
    Tap(VK_RETURN);
    // Waits up to 10 seconds for the command's copy of the document to appear.
    Check(WaitUntil(
              [] {
                  return GetFileAttributesA("C:\\test\\cmd\\opened.txt") != INVALID_FILE_ATTRIBUTES;
              },
              10000),
          "Enter on a document hands it to the program its type names");
    // Removes the registration at the end of the scenario.
    RegisterDocumentType(false);
    t.Close();
}

}  // namespace e2e
