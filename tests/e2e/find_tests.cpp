// Find missing files through the real window: the folders picked in the system's dialog, the
// rows relinked with their types' images and the overlay, Copy giving the new paths, Undo
// bringing the skulls back, Escape during a look changing nothing, and Choose file for a row
// that several files could be.
#include "harness.h"
#include "scenarios.h"

#include <string>
#include <vector>

namespace e2e {

namespace {

const char kDir[] = "C:\\test\\find";
// Rows: a file moved into new\, one moved deeper into new\sub\, one gone for good, one that two
// folders of new\ hold (neither named as the row's folder), and one still in its place.
enum { kMoved, kDeeper, kGone, kTwice, kHere, kRows };
const char* const kOldPaths[kRows] = {
    "C:\\test\\find\\old\\a.mp3", "C:\\test\\find\\old\\b.txt", "C:\\test\\find\\old\\gone.mp3",
    "C:\\test\\find\\old\\Disc1\\twice.mp3", "C:\\test\\find\\here.mp3"};
const char kNewA[] = "C:\\test\\find\\new\\a.mp3";
const char kNewB[] = "C:\\test\\find\\new\\sub\\B.TXT";  // the name's case is not the row's
const char kTwiceX[] = "C:\\test\\find\\new\\x\\twice.mp3";
const char kTwiceY[] = "C:\\test\\find\\new\\y\\twice.mp3";

bool StartWithMovedFiles(Target& t) {
    for (const char* folder : {"C:\\test", kDir, "C:\\test\\find\\new", "C:\\test\\find\\new\\sub",
                               "C:\\test\\find\\new\\x", "C:\\test\\find\\new\\y"})
        CreateDirectoryA(folder, nullptr);
    bool ok = WriteBytes(kNewA, "not really audio") && WriteBytes(kNewB, "text") &&
              WriteBytes(kTwiceX, "x") && WriteBytes(kTwiceY, "y") &&
              WriteBytes("C:\\test\\find\\here.mp3", "here");
    std::string list = "#EXTM3U\r\n";
    const char* const names[kRows] = {"Moved", "Deeper", "Gone", "Twice", "Here"};
    for (int i = 0; i < kRows; ++i)
        list += std::string("#EXTINF:1,") + names[i] + "\r\n" + kOldPaths[i] + "\r\n";
    ok = WriteBytes("C:\\test\\find\\list.m3u", list) && ok;
    if (!Check(ok, "the playlist and the moved files are written") || !t.Start()) return false;
    return Check(t.OpenPlaylistIn(kDir, "list.m3u") && t.RowCount() == kRows, "list.m3u is listed",
                 Format("%d rows", t.RowCount()));
}

std::string Status(Target& t) {
    wchar_t text[512] = L"";
    DWORD_PTR result = 0;
    SendMessageTimeoutW(t.statusbar, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                        SMTO_NORMAL, 5000, &result);
    std::string out;
    for (const wchar_t* c = text; *c; ++c) {
        if (*c == 0x00B7)
            out += '.';
        else if (*c == 0x2026)
            out += "...";
        else
            out += static_cast<char>(*c < 128 ? *c : '?');
    }
    return out;
}

int Overlay(Target& t, int row) {
    DWORD_PTR state = 0;
    SendMessageTimeoutW(t.list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_OVERLAYMASK,
                        SMTO_NORMAL, 5000, &state);
    return static_cast<int>((state & LVIS_OVERLAYMASK) >> 8);
}

// The controls of a dialog, for a failure's detail.
std::string Controls(HWND dlg) {
    std::string all;
    FindDescendant(dlg, [&](HWND w) {
        all += Format("[%s #%d \"%s\"] ", ClassOf(w).c_str(), GetDlgCtrlID(w),
                      Brief(TextOf(w)).c_str());
        return false;
    });
    return all;
}

// Edit > Find missing files, and `folders` typed into the system's folder dialog as a person
// types them: a path, or several in double quotes.
bool PickFolders(Target& t, const std::string& folders) {
    PostMessageA(t.main, WM_COMMAND, MAKEWPARAM(ID_FIND_MISSING, 0), 0);
    HWND dlg = nullptr;
    WaitUntil(
        [&] {
            for (HWND w : VisibleTopWindows(t.pid))
                if (w != t.main && TextOf(w) == "Find missing files in these folders") dlg = w;
            return dlg != nullptr;
        },
        10000);
    if (!Check(dlg != nullptr, "Find missing files shows the folder dialog")) return false;
    HWND edit = FindDescendant(dlg, [](HWND w) { return ClassOf(w) == "Edit"; });
    HWND ok = GetDlgItem(dlg, IDOK);
    if (!Check(edit && ok, "the folder dialog has a name box and an OK button", Controls(dlg)))
        return false;
    Settle(300);
    SendMessageTimeoutA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folders.c_str()), SMTO_NORMAL,
                        5000, nullptr);
    SendMessageTimeoutA(ok, BM_CLICK, 0, 0, SMTO_NORMAL, 5000, nullptr);
    return Check(WaitUntil([&] { return !IsWindow(dlg) || !IsWindowVisible(dlg); }, 10000),
                 "the folder dialog takes " + folders, Controls(dlg));
}

std::vector<std::string> Locations(Target& t) {
    std::vector<std::string> all;
    for (int i = 0; i < kRows; ++i)
        all.push_back(t.GetRow(i).location);
    return all;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines)
        all += "\n    " + line;
    return all;
}

}  // namespace

void FindMissingScenario() {
    BeginScenario("find-missing");
    Target t;
    if (!StartWithMovedFiles(t)) return;
    const std::vector<std::string> before = Locations(t);
    // A folder of the playlist's folder, where the dialog starts, by its name. (Wine's dialog
    // takes one folder typed: of several in quotes it gives the first and the desktop.)
    if (!PickFolders(t, "new")) return t.Close(), void();
    Check(WaitUntil([&] { return Status(t).rfind("Found", 0) == 0; }, 20000),
          "the look ends with what it found", Status(t));
    Check(Status(t) == "Found 2 of 4 missing files . 1 with several candidates . 1 not found",
          "the status says what was found, what several files could be and what was not",
          Status(t));
    const std::vector<std::string> after = Locations(t);
    Check(after == std::vector<std::string>{kNewA, kNewB, kOldPaths[kGone], kOldPaths[kTwice],
                                            kOldPaths[kHere]},
          "the two files found show their new full paths; the others are as they were",
          Lines(after));
    Check(t.GetRow(kMoved).name == "Moved" && t.GetRow(kDeeper).name == "Deeper", "the names stay");
    Check(t.GetRow(kMoved).image > 0 && t.GetRow(kDeeper).image > 0 && t.GetRow(kGone).image == 0 &&
              t.GetRow(kTwice).image == 0,
          "the files found show their types' images, the others the skull",
          Format("%d %d %d %d", t.GetRow(kMoved).image, t.GetRow(kDeeper).image,
                 t.GetRow(kGone).image, t.GetRow(kTwice).image));
    Check(Overlay(t, kMoved) == 1 && Overlay(t, kDeeper) == 1 && Overlay(t, kGone) == 0 &&
              Overlay(t, kHere) == 0,
          "the files found carry the relinked overlay, no other row does",
          Format("%d %d %d %d", Overlay(t, kMoved), Overlay(t, kDeeper), Overlay(t, kGone),
                 Overlay(t, kHere)));

    // Copy gives the new paths.
    t.MakeForeground();
    Click(t.RowPoint(kMoved));
    Click(t.RowPoint(kDeeper), true);
    ClipboardClear();
    Chord({VK_CONTROL, 'C'});
    CheckDrop("Ctrl+C copies the files where they were found", {Widen(kNewA), Widen(kNewB)});
    Check(Status(t).rfind("Found", 0) != 0, "the next command brings the status at rest back",
          Status(t));

    // Edit > Select missing selects what is still missing.
    t.OpenMenuAndChoose('E', 'M');
    Check(WaitUntil([&] {
              return t.SelectedCount() == 2 && t.GetRow(kGone).selected &&
                     t.GetRow(kTwice).selected;
          }),
          "Select missing selects the two rows still missing", Format("%d", t.SelectedCount()));

    // Choose file on the row two files could be.
    Click(t.RowPoint(kTwice));
    RightClick(t.RowPoint(kTwice));
    if (WaitPopupMenu(t)) Tap('H');
    HWND choose = t.WaitDialog("Choose file");
    if (Check(choose != nullptr, "Choose file... in the row's menu shows its dialog")) {
        HWND box = FindDescendant(choose, [](HWND w) { return ClassOf(w) == "ListBox"; });
        const LRESULT count = box ? SendMessageA(box, LB_GETCOUNT, 0, 0) : -1;
        Check(count == 2, "the dialog lists the two files",
              Format("%ld", static_cast<long>(count)));
        if (box) SendMessageA(box, LB_SETCURSEL, 1, 0);
        wchar_t second[MAX_PATH] = L"";
        if (box) SendMessageW(box, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(second));
        SendMessageA(GetDlgItem(choose, IDOK), BM_CLICK, 0, 0);
        const std::string picked(second, second + wcslen(second));
        Check(picked == kTwiceX || picked == kTwiceY, "each line is a candidate's full path",
              picked);
        Check(WaitUntil([&] { return t.GetRow(kTwice).location == picked; }),
              "the file picked relinks the row", t.GetRow(kTwice).location);
        Check(Overlay(t, kTwice) == 1 && t.GetRow(kTwice).image > 0,
              "the row chosen shows its type's image and the overlay");
        // Undo takes back the choice alone.
        t.MakeForeground();
        Chord({VK_CONTROL, 'Z'});
        Check(WaitUntil([&] {
                  return t.GetRow(kTwice).location == kOldPaths[kTwice] &&
                         t.GetRow(kMoved).location == kNewA;
              }),
              "Ctrl+Z takes back the choice, and the find before it stays", Lines(Locations(t)));
    }

    // Undo takes back the whole find; a filter on shows the rows by their locations then.
    t.MakeForeground();
    Chord({VK_CONTROL, 'F'});
    TypeText(L"new");
    Check(WaitUntil([&] { return t.RowCount() == 2; }),
          "the filter finds the two rows by their new locations", Format("%d", t.RowCount()));
    PostMessageA(t.main, WM_COMMAND, MAKEWPARAM(ID_UNDO, 0), 0);
    Check(WaitUntil([&] { return t.RowCount() == 0; }),
          "Edit > Undo with the filter on: no row's location holds \"new\" any more",
          Format("%d", t.RowCount()));
    Tap(VK_ESCAPE);
    Check(WaitUntil([&] { return t.RowCount() == kRows && Locations(t) == before; }),
          "Ctrl+Z takes back the find whole: every row as it was read", Lines(Locations(t)));
    Check(t.GetRow(kMoved).image == 0 && t.GetRow(kDeeper).image == 0 && Overlay(t, kMoved) == 0,
          "the skulls are back, without the overlay",
          Format("%d %d %d", t.GetRow(kMoved).image, t.GetRow(kDeeper).image, Overlay(t, kMoved)));
    t.Close();
}

void FindEscapeScenario() {
    BeginScenario("find-escape");
    // The slow drive: thousands of folders, each listed only after a wait.
    const std::string drive = Env("E2E_SLOW_DRIVE");
    if (!Check(!drive.empty(), "the slow drive is there")) return;
    Target t;
    if (!StartWithMovedFiles(t)) return;
    const std::vector<std::string> before = Locations(t);
    if (!PickFolders(t, drive + "\\")) return t.Close(), void();
    Check(WaitUntil([&] { return Status(t).rfind("Looking in ", 0) == 0; }, 5000, 5),
          "the status says where the look is", Status(t));
    Check(t.Responsive(1000), "the window answers during the look");
    t.MakeForeground();
    Click(t.RowPoint(kHere));
    Check(Status(t).rfind("Looking in ", 0) == 0, "the look still goes on", Status(t));
    Tap(VK_ESCAPE);
    Check(WaitUntil([&] { return Status(t).rfind("Looking", 0) != 0; }, 3000),
          "Escape in the list stops the look", Status(t));
    Settle(500);
    Check(Status(t).rfind("5 entries", 0) == 0 && Locations(t) == before,
          "nothing changes: no row relinked, the status at rest", Status(t) + Lines(Locations(t)));
    t.Close();
}

}  // namespace e2e
