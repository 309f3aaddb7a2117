// The copy command: selection and the Copy button, the keys, the CF_HDROP block.
#include "harness.h"
#include "scenarios.h"

#include <ole2.h>

namespace e2e {

namespace {

// Both StartWithCopyList and OpenWhileSelectedScenario use this path. The latter reopens it
// through the Open dialog and expects the same five rows again.
const char kCopyList[] = "C:\\test\\copy.m3u";
// The files copy.m3u's rows stand for, as the file list names them; none of the names starts
// with A or C, so the list's type-ahead search leaves the selection alone when a bare C or A
// arrives. Row 3 is listed as C:gone2.mp3, relative to the playlist's folder.
const std::vector<std::string> kCopyLocations = {
    "C:\\test\\a.mp3",     "C:\\test\\gone.mp3", "C:\\windows\\notepad.exe",
    "C:\\test\\gone2.mp3", "C:\\test\\song.txt",
};

bool StartWithCopyList(Target& t) {
    // Row 1 is written without a drive letter and row 3 as a bare file name. kCopyLocations still
    // expects C:\test\gone.mp3 and C:\test\gone2.mp3, so the file list must carry the resolved
    // paths. Neither of those files is created.
    WriteBytes(kCopyList,
               "#EXTM3U\r\n"
               "#EXTINF:1,First\r\nC:\\test\\a.mp3\r\n"
               "#EXTINF:1,Missing\r\n\\test\\gone.mp3\r\n"
               "#EXTINF:1,Notepad\r\nC:\\windows\\notepad.exe\r\n"
               "#EXTINF:1,Relative\r\ngone2.mp3\r\n"
               "#EXTINF:1,Text\r\nC:\\test\\song.txt\r\n");
    if (!t.Start()) return false;
    // The playlist is opened from its own folder, so relative rows resolve against C:\test. The
    // check fails unless all five entries became rows.
    const bool ok = t.OpenPlaylistIn("C:\\test", "copy.m3u") && t.RowCount() == 5;
    return Check(ok, "copy.m3u is listed", Format("%d rows", t.RowCount()));
}

// Maps row indices to the paths expected in the file list, in the order given. Callers pass rows
// ascending because the block follows list order. For example, {1, 3, 4} gives C:\test\gone.mp3,
// C:\test\gone2.mp3 and C:\test\song.txt.
std::vector<std::wstring> Locations(std::initializer_list<int> rows) {
    std::vector<std::wstring> out;
    for (int r : rows)
        out.push_back(Widen(kCopyLocations[static_cast<size_t>(r)]));
    return out;
}

// Proves only that no copy happened if the caller cleared the clipboard before the keystroke.
// Otherwise an earlier CF_HDROP would make this fail.
bool NoDropAfter(DWORD ms) {
    Settle(ms);
    return !ClipboardHas(CF_HDROP);
}

}  // namespace

void CopyScenario() {
    BeginScenario("copy");
    Target t;
    if (!StartWithCopyList(t)) return;
    // Checked before any click: a freshly opened list starts with no selection.
    Check(!t.ButtonEnabled(kCopyButton), "Copy is disabled with no row selected");

    Click(t.RowPoint(4));
    Check(t.SelectedCount() == 1 && t.ButtonEnabled(kCopyButton), "clicking a row enables Copy");
    Check(t.FocusWindow() == t.list, "the click gives the list the keyboard focus");
    // The second argument makes this a Control+click. On the only selected row it toggles that row
    // off.
    Click(t.RowPoint(4), true);
    Check(t.SelectedCount() == 0 && !t.ButtonEnabled(kCopyButton),
          "Control+click on the last selected row disables Copy");

    // Selected bottom-up and out of order; the file list keeps the list's order. Rows 1 and 3
    // name files that do not exist, row 3 with the drive put in front.
    Click(t.RowPoint(4));
    // Control+clicks add rows 1 and 3 to row 4, so the selection order is 4, 1, 3.
    Click(t.RowPoint(1), true);
    Click(t.RowPoint(3), true);
    Check(t.SelectedCount() == 3, "three rows selected", Format("%d", t.SelectedCount()));
    // Cleared so that CheckDrop can only see the block placed by this copy.
    ClipboardClear();
    Chord({VK_CONTROL, 'C'});
    // The expected paths come in list order 1, 3, 4, not the order of selection.
    CheckDrop("Control+C with rows 4, 1, 3 selected", Locations({1, 3, 4}));

    // A second copy empties the clipboard and places a new block.
    ClipboardPutText("left by the driver");
    // A plain click replaces the three-row selection with row 0 alone.
    Click(t.RowPoint(0));
    Chord({VK_CONTROL, 'C'});
    CheckDrop("Control+C again with row 0 selected", Locations({0}));
    // The driver's text was put on before this copy. Passing requires the copy to empty the
    // clipboard, not just add CF_HDROP beside the text.
    Check(ClipboardText() != "left by the driver", "the second copy emptied the clipboard first",
          Quote(ClipboardText()));

    // Control+click unselects row 0, leaving an empty selection ahead of Control+A.
    Click(t.RowPoint(0), true);
    Check(!t.ButtonEnabled(kCopyButton), "nothing selected, Copy disabled");
    Chord({VK_CONTROL, 'A'});
    // The selection changes some time after the keystroke, so the count is polled for up to 2000
    // ms rather than read once.
    Check(WaitUntil([&] { return t.SelectedCount() == 5; }, 2000) && t.ButtonEnabled(kCopyButton),
          "Control+A selects all rows and enables Copy", Format("%d", t.SelectedCount()));

    ClipboardClear();
    // The all-rows selection from Control+A must survive the bare C for the next copy to list five
    // paths.
    Tap('C');
    Check(NoDropAfter(500), "a bare C copies nothing");

    Chord({VK_CONTROL, 'C'});
    CheckDrop("Control+C with all rows selected", Locations({0, 1, 2, 3, 4}));
    Check(t.Close(), "the program closes");
    // Zero formats after close means the program's data left with its window, not just CF_HDROP.
    Check(ClipboardFormatCount() == 0, "closing the program empties the clipboard",
          Format("%d formats", ClipboardFormatCount()));
}

void CopyFormatsScenario() {
    BeginScenario("copy-formats");
    // Beside the file list: every selected row's path as text, the stream's and the device's
    // locations included, and the effect a paste is to have.
    const char list[] = "C:\\test\\formats.m3u";
    // There is no #EXTM3U header here. The four rows are a file, an http stream, a bare relative
    // name and a device path.
    WriteBytes(
        list,
        "#EXTINF:1,Song\r\nC:\\test\\a.mp3\r\n#EXTINF:1,Radio\r\nhttp://radio.example/live\r\n"
        "#EXTINF:1,Relative\r\ngone2.mp3\r\n#EXTINF:1,Port\r\n\\\\.\\COM1\r\n");
    Target t;
    if (!t.Start()) return;
    if (!Check(t.OpenPlaylistIn("C:\\test", "formats.m3u") && t.RowCount() == 4,
               "formats.m3u is listed", Format("%d rows", t.RowCount())))
        return;
    // The expected bytes span the string plus its terminating zero unit, taken from memory as
    // wchar_t. Because the comparison is exact, a missing terminator or any extra bytes fail it.
    auto checkText = [](const std::string& what, const std::wstring& text) {
        std::vector<unsigned char> want(
            reinterpret_cast<const unsigned char*>(text.c_str()),
            reinterpret_cast<const unsigned char*>(text.c_str() + text.size() + 1));
        const std::vector<unsigned char> got = ClipboardBytes(CF_UNICODETEXT);
        Check(got == want, what, FirstDifference(got, want));
    };
    // Registering the same name again in the session returns the program's format id, so the
    // driver can query that format.
    const UINT effectFormat = RegisterClipboardFormatW(L"Preferred DropEffect");
    Click(t.RowPoint(0));
    Chord({VK_CONTROL, 'A'});
    Check(WaitUntil([&] { return t.SelectedCount() == 4; }, 2000), "all four rows selected");
    ClipboardClear();
    Chord({VK_CONTROL, 'C'});
    // Only rows 0 and 2 name files, so the file list holds two paths even though four rows are
    // selected.
    CheckDrop("Control+C with a stream and a device among the rows",
              {L"C:\\test\\a.mp3", L"C:\\test\\gone2.mp3"});
    checkText(
        "CF_UNICODETEXT: the paths in list order, CR LF between, a zero unit after the last",
        L"C:\\test\\a.mp3\r\nhttp://radio.example/live\r\nC:\\test\\gone2.mp3\r\n\\\\.\\COM1");
    const std::vector<unsigned char> effect = ClipboardBytes(effectFormat);
    // DROPEFFECT_COPY is 1, so the DWORD's four bytes are expected as 1, 0, 0, 0.
    Check(effect == std::vector<unsigned char>{DROPEFFECT_COPY, 0, 0, 0},
          "\"Preferred DropEffect\" is the DWORD DROPEFFECT_COPY",
          FirstDifference(effect, {1, 0, 0, 0}));

    // The stream and the device alone name no file: their text goes alone, with no file list
    // (an empty one would be pasted as one nameless file) and no effect.
    Click(t.RowPoint(1));
    // Control+click adds row 3 to row 1, which was clicked alone; the selection is the stream and
    // the device.
    Click(t.RowPoint(3), true);
    Check(t.SelectedCount() == 2, "the stream and the device selected");
    ClipboardClear();
    Chord({VK_CONTROL, 'C'});
    // This polls for text rather than using CheckDrop, because no file list is expected this time.
    Check(WaitUntil([] { return ClipboardHas(CF_UNICODETEXT); }, 3000),
          "Control+C with the stream and the device: their text arrives");
    checkText("their text: the locations as listed, CR LF between",
              L"http://radio.example/live\r\n\\\\.\\COM1");
    Check(!ClipboardHas(CF_HDROP) && !ClipboardHas(effectFormat),
          "no file list and no \"Preferred DropEffect\" beside it");
    Check(t.Close(), "the program closes");
    // Close must remove the text format as well, leaving the clipboard with no formats at all.
    Check(ClipboardFormatCount() == 0, "closing the program takes its text off the clipboard",
          Format("%d formats", ClipboardFormatCount()));
}

void FullPathsScenario() {
    BeginScenario("full-paths");
    // A location relative to the playlist's folder is copied as the full path of the file the
    // row stands for; a full path, even one with "..", as it is listed.
    CreateDirectoryA("C:\\test\\x", nullptr);  // C:\test is emptied before every run
    // CreateDirectoryA makes one level at a time, so C:\test\x has to exist before lists and media
    // are made.
    CreateDirectoryA("C:\\test\\x\\lists", nullptr);
    CreateDirectoryA("C:\\test\\x\\media", nullptr);
    const char list[] = "C:\\test\\x\\lists\\rel.m3u";
    // Row 0 is relative to the lists folder, and row 1 is a full path that goes through "..". Both
    // reach the same a.mp3.
    Check(WriteBytes("C:\\test\\x\\media\\a.mp3", "not really audio\r\n") &&
              WriteBytes(list, "..\\media\\a.mp3\r\nC:\\test\\x\\lists\\..\\media\\a.mp3\r\n"),
          "a.mp3 in C:\\test\\x\\media, and a playlist in C:\\test\\x\\lists naming it both ways");
    Target t;
    if (!t.Start()) return;
    const bool opened = t.OpenPlaylistIn("C:\\test\\x\\lists", "rel.m3u") && t.RowCount() == 2;
    if (!Check(opened, "rel.m3u is listed from its folder")) return;
    // Column 1 holds the location text as the list shows it. It is kept here to compare after the
    // copy.
    const std::wstring shown = t.CellText(0, 1);
    Check(shown == L"C:..\\media\\a.mp3" && t.GetRow(0).image != 0,
          "the relative row shows C:..\\media\\a.mp3 as an existing file", Escape(shown));
    Click(t.RowPoint(0));
    Chord({VK_CONTROL, 'A'});
    Check(WaitUntil([&] { return t.SelectedCount() == 2; }, 2000), "both rows selected");
    ClipboardClear();
    Chord({VK_CONTROL, 'C'});
    // Row 0 is resolved against the playlist's folder to C:\test\x\media\a.mp3, while row 1 goes
    // in exactly as listed, ".." included.
    CheckDrop("Control+C", {L"C:\\test\\x\\media\\a.mp3", L"C:\\test\\x\\lists\\..\\media\\a.mp3"});
    // The block is read again so the first path can be checked against the file system, not just
    // against the expected text.
    const DropBlock drop = ReadDrop();
    Check(!drop.files.empty() &&
              GetFileAttributesW(drop.files.front().c_str()) != INVALID_FILE_ATTRIBUTES,
          "the copied full path names the file");
    // The copy only touches the clipboard: the row's displayed location is unchanged.
    Check(t.CellText(0, 1) == shown, "the row still shows the location as listed");
    t.Close();
}

void ClipboardOnExitScenario() {
    BeginScenario("clipboard-on-exit");
    // The program's file list is on the clipboard, then the driver puts text over it or beside
    // it (the program's window stays the owner then). Closing the program leaves the text.
    for (const bool beside : {false, true}) {
        const char* how = beside ? "beside the file list" : "over the file list";
        Target t;
        if (!StartWithCopyList(t)) return;
        Click(t.RowPoint(0));
        ClipboardClear();
        Chord({VK_CONTROL, 'C'});
        CheckDrop(Format("copy, then text %s", how), Locations({0}));
        // The second argument chooses whether the text goes beside the file list or over it.
        Check(ClipboardPutText("left by the driver", beside), Format("text put %s", how));
        Check(t.Close(), "the program closes");
        // In both passes, closing the program must not take the driver's text with it.
        Check(ClipboardText() == "left by the driver",
              Format("text put %s is still on the clipboard after the program closed", how),
              Quote(ClipboardText()));
    }
}

void CtrlReleasedOutsideScenario() {
    BeginScenario("ctrl-released-outside");
    Target t;
    if (!StartWithCopyList(t)) return;
    Click(t.RowPoint(2));
    ClipboardClear();

    // Control goes down in the list and comes up in another program's window. The key is held
    // through xdotool: the X server must see it, or Wine drops it when the focus moves.
    Check(Shell("xdotool keydown ctrl") == 0, "xdotool holds Control down in the list");
    // The pause lets the held Control reach the program's list before the focus moves away.
    Settle(200);
    HWND other = DriverWindow();
    ShowWindow(other, SW_SHOWNORMAL);
    // Clicking the driver's window takes the foreground while Control is still held.
    Click(Center(ClientRectOnScreen(other)));
    Check(WaitUntil([&] { return GetForegroundWindow() == other; }, 2000),
          "the focus moves to another program's window");
    // Control is released while the program is not in the foreground, so the program sees Control
    // go down but never come up.
    Check(Shell("xdotool keyup ctrl") == 0, "Control comes up there");
    Settle(200);

    // A plain click on row 2 brings the program back to the foreground and leaves row 2 alone
    // selected.
    Click(t.RowPoint(2));
    ShowWindow(other, SW_HIDE);
    Check(GetForegroundWindow() == t.main && t.FocusWindow() == t.list,
          "a click on row 2 brings the focus back to the list");
    Tap('C');
    // Expecting a copy from a bare C means the program still counts Control as held from the down
    // it saw.
    CheckDrop("a bare C after Control was released outside the list", Locations({2}));

    // Control going up in the list ends that.
    Tap(VK_CONTROL);
    ClipboardClear();
    Tap('C');
    Check(NoDropAfter(500), "after Control went down and up in the list, a bare C copies nothing");
    t.Close();
}

void LargeCopyScenario() {
    BeginScenario("large-copy");
    // 300 locations of 200 characters: 60,300 staged bytes, well past 40,000.
    std::string playlist;
    std::vector<std::wstring> paths;
    for (int i = 0; i < 300; ++i) {
        std::string loc = Format("C:\\test\\big\\row%03d_", i);
        // The padding makes every location 200 characters long. For row000 the prefix is 19
        // characters, followed by 177 x's and ".mp3". The format string always gives three digits,
        // so the prefix length is the same for all 300 rows.
        loc += std::string(196 - loc.size(), 'x') + ".mp3";
        // Rows are bare locations with no #EXTINF lines, each ending in CR LF.
        playlist += loc + "\r\n";
        paths.push_back(Widen(loc));
    }
    const char path[] = "C:\\test\\big.m3u";
    WriteBytes(path, playlist);
    Target t;
    if (!t.Start()) return;
    if (!Check(t.OpenPlaylist(path) && t.RowCount() == 300, "300 rows listed",
               Format("%d", t.RowCount()))) {
        return;
    }
    Click(t.RowPoint(0));
    Chord({VK_CONTROL, 'A'});
    // With 300 rows to select, the poll gets 5000 ms instead of 2000.
    Check(WaitUntil([&] { return t.SelectedCount() == 300; }, 5000), "Control+A selects all 300");
    ClipboardClear();
    Chord({VK_CONTROL, 'C'});
    CheckDrop("Control+C with 60,300 staged bytes", paths);
    t.Close();
}

void BusyClipboardScenario() {
    BeginScenario("busy-clipboard");
    Target t;
    if (!StartWithCopyList(t)) return;
    Click(t.RowPoint(0));
    ClipboardClear();

    // While the driver holds the clipboard open, the program's attempt to open it should fail.
    const bool held = OpenClipboard(DriverWindow()) != 0;
    Check(held, "the driver holds the clipboard open");
    Chord({VK_CONTROL, 'C'});
    // 800 ms gives the program time to try the copy and hit the held clipboard.
    Settle(800);
    Check(t.Alive() && t.Responsive(), "Control+C while the clipboard is held: program still runs");
    Check(t.OtherVisibleWindows().empty(), "no box is shown");
    // The clipboard is closed only if the driver actually opened it.
    if (held) CloseClipboard();
    // Releasing the clipboard must not trigger a late placement: nothing appears within 200 ms.
    Check(NoDropAfter(200), "nothing was placed");

    // Row 0 is still selected, so a fresh Control+C now has to succeed.
    Chord({VK_CONTROL, 'C'});
    CheckDrop("Control+C after the clipboard was released", Locations({0}));
    t.Close();
}

void OpenWhileSelectedScenario() {
    BeginScenario("open-while-selected");
    Target t;
    if (!StartWithCopyList(t)) return;
    Click(t.RowPoint(1));
    Click(t.RowPoint(2), true);
    Check(t.ButtonEnabled(kCopyButton), "two rows selected, Copy enabled");

    Click(Center(t.ButtonRect(kOpenButton)));
    HWND dlg = t.WaitOpenDialog();
    // The same playlist is reopened, so five rows return. The selection from before must not carry
    // over.
    Check(dlg && t.ConfirmOpenDialog(dlg, kCopyList) && t.RowCount() == 5,
          "the Open button opens a playlist again");
    Check(t.SelectedCount() == 0 && !t.ButtonEnabled(kCopyButton),
          "after opening a playlist nothing is selected and Copy is disabled");

    Click(t.RowPoint(3));
    Check(t.ButtonEnabled(kCopyButton), "a row selected, Copy enabled");
    // WM_COMMAND is posted straight to the main window, so the Open dialog is reached without
    // clicking the button.
    PostMessageA(t.main, WM_COMMAND, kOpenCommand, 0);
    dlg = t.WaitOpenDialog();
    // Cancelling the dialog leaves the list empty, not showing the previous playlist.
    Check(dlg && t.CancelOpenDialog(dlg) && t.RowCount() == 0, "Cancel empties the list");
    Check(!t.ButtonEnabled(kCopyButton), "after cancelling Copy is disabled");
    t.Close();
}

void RangesScenario() {
    BeginScenario("ranges");
    Target t;
    if (!StartWithCopyList(t)) return;
    // Each copy clears the clipboard first, so every CheckDrop judges only the block from its own
    // Control+C.
    auto copies = [&](const std::string& what, std::initializer_list<int> rows) {
        ClipboardClear();
        Chord({VK_CONTROL, 'C'});
        CheckDrop(what, Locations(rows));
    };

    Click(t.RowPoint(1));
    // The third argument is Shift. It extends from row 1, the last plain click, to row 3 and moves
    // the focus there.
    Click(t.RowPoint(3), false, true);
    Check(t.SelectedCount() == 3 && t.ButtonEnabled(kCopyButton) && t.FocusedRow() == 3,
          "Shift+click selects rows 1 to 3, enables Copy and focuses row 3",
          Format("%d selected, focus %d", t.SelectedCount(), t.FocusedRow()));
    copies("Control+C after Shift+click", {1, 2, 3});

    // Control+click on row 2, in the middle of the range, toggles only that row.
    Click(t.RowPoint(2), true);
    Check(t.SelectedCount() == 2, "Control+click inside the range unselects that row",
          Format("%d selected", t.SelectedCount()));
    copies("Control+C after the toggle", {1, 3});
    Click(t.RowPoint(2), true);
    copies("Control+C after toggling it back", {1, 2, 3});

    Click(t.RowPoint(0));
    // The plain click on row 0 sets the anchor. Shift+End then extends from it to row 4, the last
    // row.
    Chord({VK_SHIFT, VK_END});
    Check(WaitUntil([&] { return t.SelectedCount() == 5; }, 2000) && t.FocusedRow() == 4,
          "Shift+End selects from row 0 to the last row and focuses it",
          Format("%d selected, focus %d", t.SelectedCount(), t.FocusedRow()));
    copies("Control+C after Shift+End", {0, 1, 2, 3, 4});
    // The anchor stays at row 0, so Shift+Up pulls the range end back to row 3.
    Chord({VK_SHIFT, VK_UP});
    Check(WaitUntil([&] { return t.SelectedCount() == 4; }, 2000) && t.FocusedRow() == 3,
          "Shift+Up then ends the range one row higher",
          Format("%d selected, focus %d", t.SelectedCount(), t.FocusedRow()));
    copies("Control+C after Shift+Up", {0, 1, 2, 3});

    // Clicking a row alone again leaves that row only.
    Click(t.RowPoint(4));
    Check(t.SelectedCount() == 1 && t.ButtonEnabled(kCopyButton), "a plain click selects one row",
          Format("%d selected", t.SelectedCount()));
    copies("Control+C after a plain click", {4});
    t.Close();
}

void CyrillicScenario() {
    BeginScenario("cyrillic");
    // The playlist and file name below are written as 1251 bytes, so under another code page the
    // scenario stops here.
    if (!Check(GetACP() == 1251, "the ANSI code page is 1251", Format("%u", GetACP()))) return;
    // "Привет.mp3" and the name "Песня", in Windows-1251 bytes.
    const std::string location = "C:\\test\\\xCF\xF0\xE8\xE2\xE5\xF2.mp3";
    const std::string name = "\xCF\xE5\xF1\xED\xFF";
    Check(WriteBytes(location, "not really audio\r\n"), "a file with a Cyrillic name exists");
    const char path[] = "C:\\test\\ru.m3u";
    // One #EXTINF row, whose title and location are both in 1251 bytes.
    WriteBytes(path, "#EXTINF:1," + name + "\r\n" + location + "\r\n");

    Target t;
    if (!t.Start()) return;
    if (!Check(t.OpenPlaylist(path) && t.RowCount() == 1, "the playlist is listed")) return;
    const Row row = t.GetRow(0);
    // GetRow returns narrow strings, so the name and location are compared byte for byte with what
    // was written.
    Check(row.name == name && row.location == location && row.image == 1,
          "its row shows the 1251 name and location with the type's icon",
          Format("%s %s %d", Quote(row.name).c_str(), Quote(row.location).c_str(), row.image));
    Click(t.RowPoint(0));
    ClipboardClear();
    Chord({VK_CONTROL, 'C'});
    // The file list holds the path as UTF-16, written here as code points, so the program has to
    // convert the 1251 location for CF_HDROP.
    CheckDrop("Control+C", {L"C:\\test\\\u041F\u0440\u0438\u0432\u0435\u0442.mp3"});
    t.Close();
}

}  // namespace e2e
