// The open command: playlists and the rows they give, the error box, cancelling.
#include "harness.h"
#include "scenarios.h"

namespace e2e {

void PlaylistsScenario() {
    BeginScenario("playlists");
    // One program run for the whole table: the type cache lives as long as the window, so the
    // image indices go on from one playlist to the next (mp3 1, exe 2, txt 3, MP3 4).
    const std::vector<PlaylistCase> cases = {
        {"basic.m3u",
         "#EXTM3U\r\n#EXTINF:215,Artist, Title\r\nC:\\test\\a.mp3\r\n"
         "#EXTINF:10,Second\r\nC:\\test\\missing.mp3\r\n"
         "#EXTINF:1,Note\r\nC:\\windows\\notepad.exe\r\n"
         "#EXTINF:1,Rooted\r\n\\test\\b.mp3\r\n"
         "#EXTINF:1,Rel\r\nnothere.mp3\r\n",
         {{"Artist, Title", "C:\\test\\a.mp3", 1},
          {"Second", "C:\\test\\missing.mp3", 0},
          {"Note", "C:\\windows\\notepad.exe", 2},
          {"Rooted", "C:\\test\\b.mp3", 1},
          {"Rel", "C:nothere.mp3", 0}}},
        // A last line of 3 characters is dropped, with or without its line end...
        {"eof3.m3u", "C:\\test\\b.mp3\r\nabc\r\n", {{"", "C:\\test\\b.mp3", 1}}},
        {"eof3cut.m3u", "C:\\test\\b.mp3\r\nabc", {{"", "C:\\test\\b.mp3", 1}}},
        // ...but listed when any byte follows its line end; the empty last line is not.
        {"eof3more.m3u",
         "C:\\test\\b.mp3\r\nabc\r\n\r\n",
         {{"", "C:\\test\\b.mp3", 1}, {"", "C:abc", 0}}},
        {"eof4.m3u", "abcd", {{"", "C:abcd", 0}}},
        // A UTF-8 byte-order mark is not part of the first line, a comment line as usual.
        {"bom.m3u",
         "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:1,One\r\nC:\\test\\a.mp3\r\n",
         {{"One", "C:\\test\\a.mp3", 1}}},
        // An LF alone ends a line as CR LF does, and a CR alone.
        {"lf-comment.m3u",
         "#EXTM3U\n#EXTINF:1,x\nC:\\test\\a.mp3\n",
         {{"x", "C:\\test\\a.mp3", 1}}},
        {"lf-only.m3u",
         "C:\\test\\a.mp3\nC:\\test\\b.mp3\n",
         {{"", "C:\\test\\a.mp3", 1}, {"", "C:\\test\\b.mp3", 1}}},
        {"mixed-ends.m3u",
         "#EXTINF:1,One\nC:\\test\\a.mp3\r#EXTINF:1,Two\r\nC:\\test\\b.mp3\n\rC:\\test\\song.txt",
         {{"One", "C:\\test\\a.mp3", 1},
          {"Two", "C:\\test\\b.mp3", 1},
          {"", "C:\\test\\song.txt", 3}}},
        {"names.m3u",
         "#EXTM3U x=1,y\r\n#EXTINF:215,Artist, Title\r\nC:\\test\\a.mp3\r\n"
         "#A,x\r\n#B,y\r\nC:\\test\\song.txt\r\n#nocomma\r\nC:\\test\\b.mp3\r\n",
         {{"yArtist, Title", "C:\\test\\a.mp3", 1},
          {"xy", "C:\\test\\song.txt", 3},
          {"", "C:\\test\\b.mp3", 1}}},
        // Empty lines and lines of spaces and tabs are no entries: the name waits for the next.
        {"blank.m3u",
         "#EXTINF:1,Blank\r\n\r\n \t\n\t\r#EXTINF:1,After\r\nC:\\test\\B2.MP3\r\n\n\n"
         "C:\\test\\song.txt\r\n    ",
         {{"BlankAfter", "C:\\test\\B2.MP3", 4}, {"", "C:\\test\\song.txt", 3}}},
        {"header.m3u", "#EXTM3U\r\n", {}},
        {"empty.m3u", "", {}},
    };

    Target t;
    if (!t.Start()) return;
    CheckPlaylists(t, "C:\\test", cases);
    Check(!t.ButtonEnabled(kCopyButton), "Copy stays disabled while nothing is selected");
    t.Close();
}

void OpenErrorsScenario() {
    BeginScenario("open-errors");
    const std::string good = "C:\\test\\one.m3u";
    WriteBytes(good, "#EXTINF:1,One\r\nC:\\test\\a.mp3\r\n");
    Target t;
    if (!t.Start()) return;
    const MemoryUse memory = MemoryOf(t.process);

    // A name typed into the dialog for a file that does not exist; opened by the Open button.
    if (Check(t.OpenPlaylist(good) && t.RowCount() == 1, "a playlist is listed first")) {
        Click(Center(t.ButtonRect(kOpenButton)));
        HWND dlg = t.WaitOpenDialog();
        if (Check(dlg != nullptr, "the Open button shows the open dialog")) {
            WaitUntil([&] { return t.OpenDialogItemCount(dlg) > 0; });
            HWND edit = t.OpenDialogNameEdit(dlg);
            const std::string typed = "C:\\test\\nosuch.m3u";
            if (edit) {
                Click(Center(WindowRect(edit)));
                SendMessageA(edit, EM_SETSEL, 0, -1);  // the dialog may offer the last name
                TypeText(Widen(typed));
            }
            const bool ok = edit && WaitUntil([&] { return TextOf(edit) == typed; }, 2000);
            Check(ok, "the missing file's name is typed into the dialog",
                  edit ? Quote(TextOf(edit)) : "no name box");
            Tap(VK_RETURN);
            Check(WaitUntil([&] { return !IsWindow(dlg); }), "Enter confirms the dialog");
            CheckOpenErrorBox(t, "missing file");
        }
    }

    // A playlist another program holds open for writing.
    const std::string locked = "C:\\test\\locked.m3u";
    WriteBytes(locked, "#EXTINF:1,Locked\r\nC:\\test\\b.mp3\r\n");
    HANDLE writer = CreateFileA(locked.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    Check(writer != INVALID_HANDLE_VALUE, "the driver holds the playlist open for writing");
    PostMessageA(t.main, WM_COMMAND, kOpenCommand, 0);
    HWND dlg = t.WaitOpenDialog();
    if (Check(dlg != nullptr, "File > Open shows the dialog")) {
        HWND edit = t.OpenDialogNameEdit(dlg);
        if (edit) SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(locked.c_str()));
        PostMessageA(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
        WaitUntil([&] { return !IsWindow(dlg); });
        CheckOpenErrorBox(t, "file held open for writing");
    }
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    Check(t.OpenPlaylist(locked) && t.RowCount() == 1,
          "the same playlist opens once the writer has closed it", Format("%d rows", t.RowCount()));

    // A playlist chosen in the dialog and deleted before OK is pressed: the dialog does not
    // insist that the file exists, so the program tries to open it and cannot.
    const std::string goneDir = "C:\\test\\gone";
    const std::string gone = goneDir + "\\gone.m3u";
    CreateDirectoryA(goneDir.c_str(), nullptr);
    WriteBytes(gone, "#EXTINF:1,Gone\r\nC:\\test\\a.mp3\r\n");
    PostMessageA(t.main, WM_COMMAND, kOpenCommand, 0);
    dlg = t.WaitOpenDialog();
    auto itemCount = [&] { return t.OpenDialogItemCount(dlg); };
    // The folder's name and OK take the dialog into it, where the playlist is the one item.
    HWND edit = dlg ? t.OpenDialogNameEdit(dlg) : nullptr;
    if (Check(edit && t.SubmitOpenDialog(dlg, goneDir) &&
                  WaitUntil([&] { return itemCount() == 1; }, 3000),
              "the dialog goes into a folder that holds one playlist",
              Format("%d items", itemCount()))) {
        HWND items = t.OpenDialogFolderList(dlg);
        Remote mem(t.process, sizeof(RECT));
        RECT r{};
        r.left = LVIR_LABEL;
        mem.Write(&r, sizeof r);
        SendMessageA(items, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(mem.At()));
        mem.Read(&r, sizeof r, mem.At());
        MapWindowPoints(items, nullptr, reinterpret_cast<POINT*>(&r), 2);
        Click(Center(r));
        Check(WaitUntil([&] { return TextOf(edit).starts_with("gone"); }, 2000),
              "a click on the playlist chooses it", Quote(TextOf(edit)));
        Check(DeleteFileA(gone.c_str()) != 0, "the chosen playlist is deleted meanwhile");
        Click(Center(WindowRect(GetDlgItem(dlg, IDOK))));
        Check(WaitUntil([&] { return !IsWindow(dlg); }), "OK closes the dialog all the same");
        CheckOpenErrorBox(t, "playlist deleted after it was chosen");
    } else if (dlg && IsWindow(dlg)) {
        t.CancelOpenDialog(dlg);
    }

    // Cancel empties the list.
    PostMessageA(t.main, WM_COMMAND, kOpenCommand, 0);
    dlg = t.WaitOpenDialog();
    Check(dlg && t.CancelOpenDialog(dlg) && t.RowCount() == 0, "Cancel leaves the list empty",
          Format("%d rows", t.RowCount()));
    Check(t.Alive() && t.Responsive(), "the program is still running");
    CheckPeakMemory(t, "open errors", memory, kSmallInputMemory, kSmallInputWhy);
    t.Close();
}

void ScreenshotScenario() {
    BeginScenario("screenshot");
    const std::string out = Env("E2E_SHOT");
    const std::string path = "C:\\test\\mix.m3u";
    // The program first, while the shell still gets icon index 0 for it: the index the shell
    // hands back for a document is passed on to the next new type.
    WriteBytes(path,
               "#EXTM3U\r\n"
               "#EXTINF:0,Notepad\r\nC:\\windows\\notepad.exe\r\n"
               "#EXTINF:215,Nightfall - Harbour Lights\r\nC:\\test\\a.mp3\r\n"
               "#EXTINF:187,Nightfall - Second Wind\r\nC:\\test\\b.mp3\r\n"
               "#EXTINF:0,Liner notes\r\nC:\\test\\song.txt\r\n"
               "#EXTINF:240,Lost track\r\nC:\\Music\\lost track.mp3\r\n");
    Target t;
    if (!t.Start()) return;
    if (!Check(t.OpenPlaylist(path) && t.RowCount() == 5, "a mixed playlist is listed")) return;
    if (out.empty()) {
        Check(true, "no screenshot asked for");
        t.Close();
        return;
    }
    t.MakeForeground();
    Settle(300);
    const RECT r = WindowRect(t.main);
    const std::string full = (Env("PROBE_DIR").empty() ? "/tmp" : Env("PROBE_DIR")) + "/root.png";
    const int status = Shell(Format("import -window root %s && /usr/bin/convert %s -crop "
                                    "%ldx%ld+%ld+%ld +repage %s",
                                    full.c_str(), full.c_str(), r.right - r.left, r.bottom - r.top,
                                    r.left, r.top, out.c_str()),
                             20000);
    Check(status == 0, "screenshot of the window written to " + out, Format("status %d", status));
    t.Close();
}

}  // namespace e2e
