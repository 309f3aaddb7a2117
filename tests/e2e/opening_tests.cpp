// Opening a playlist from outside the program: named on its command line, or dropped on its
// window. Either way it is listed exactly as after the open dialog.
#include "harness.h"
#include "scenarios.h"

#include <psapi.h>

#include <algorithm>
#include <cstdlib>

#include "drop_hook.h"

namespace e2e {

namespace {

const std::string kDir = "C:\\test\\outside";

// The playlists these scenarios open. The type cache starts empty in every run, so mp3 files
// get image 1 and txt files image 2.
const std::vector<Row> kOneRows = {{"One", "C:\\test\\a.mp3", 1}};
const std::vector<Row> kTwoRows = {{"Two", "C:\\test\\b.mp3", 1},
                                   {"Three", "C:\\test\\song.txt", 2}};
// Driveless locations get the playlist's drive and are looked for from the current directory,
// which must then be the playlist's folder. The program starts in C:\, where neither exists.
const std::vector<Row> kRelativeRows = {{"Here", "C:music\\a.mp3", 1},
                                        {"Not here", "C:music\\none.mp3", 0}};

bool WriteOutsideFixtures() {
    bool ok = true;
    for (const std::string& dir : {kDir, kDir + "\\with space", kDir + "\\music"})
        ok = (CreateDirectoryA(dir.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) &&
             ok;
    const std::string one = "#EXTINF:1,One\r\nC:\\test\\a.mp3\r\n";
    const std::string two =
        "#EXTINF:1,Two\r\nC:\\test\\b.mp3\r\n#EXTINF:1,Three\r\n"
        "C:\\test\\song.txt\r\n";
    ok = WriteBytes(kDir + "\\one.m3u", one) && ok;
    ok = WriteBytes(kDir + "\\with space\\two lists.m3u", two) && ok;
    ok =
        WriteBytes(kDir + "\\relative.m3u",
                   "#EXTINF:1,Here\r\nmusic\\a.mp3\r\n#EXTINF:1,Not here\r\nmusic\\none.mp3\r\n") &&
        ok;
    ok = WriteBytes(kDir + "\\music\\a.mp3", "not really audio\r\n") && ok;
    // A name with a character of the ANSI code page beyond ASCII (e-acute in Windows-1252).
    HANDLE f = CreateFileW(L"C:\\test\\outside\\caf\u00E9.m3u", GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    ok = f != INVALID_HANDLE_VALUE &&
         WriteFile(f, one.data(), static_cast<DWORD>(one.size()), &written, nullptr) && ok;
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    return Check(ok && GetFileAttributesA("C:\\music\\a.mp3") == INVALID_FILE_ATTRIBUTES,
                 "playlists written in " + kDir + " (and no C:\\music\\a.mp3)");
}

// ---- Drops -------------------------------------------------------------------------------

// Drops `files` on the program's window at the screen point `at`, through the hook that builds
// the drop inside the program's process (drop_hook.cpp says why not a real drag). True when the
// drop was posted.
bool DropFiles(Target& t, POINT at, const std::vector<std::wstring>& files) {
    std::wstring list;
    for (const std::wstring& f : files)
        list += f + L'\0';
    list += L'\0';
    DropRequest request{};
    request.window = t.main;
    request.point = at;
    ScreenToClient(t.main, &request.point);
    request.listBytes = static_cast<DWORD>(list.size() * sizeof(wchar_t));
    Remote mem(t.process, sizeof request + request.listBytes);
    if (!mem.Write(&request, sizeof request) ||
        !mem.Write(list.data(), request.listBytes, sizeof request)) {
        return false;
    }
    return RunHook(t, kDropHookEntry, mem.At()) == 1;
}

bool AcceptsDrops(Target& t) {
    return (GetWindowLongPtrA(t.main, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
}

// The program has handled everything posted to it so far.
bool Caught(Target& t) {
    Settle(200);
    return t.Responsive();
}

}  // namespace

void CommandLineScenario() {
    BeginScenario("command-line");
    if (!WriteOutsideFixtures()) return;
    struct Case {
        const char* what;
        std::wstring arguments;
        std::wstring directory;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"an absolute path", L"C:\\test\\outside\\one.m3u", L"C:\\", kOneRows},
        {"a quoted path with spaces; later arguments ignored",
         L"\"C:\\test\\outside\\with space\\two lists.m3u\" C:\\test\\outside\\one.m3u /x", L"C:\\",
         kTwoRows},
        {"a path relative to the current directory", L"\"with space\\two lists.m3u\"",
         L"C:\\test\\outside", kTwoRows},
        {"a path with a non-ASCII letter of the code page", L"C:\\test\\outside\\caf\u00E9.m3u",
         L"C:\\", kOneRows},
    };
    for (const Case& c : cases) {
        Target t;
        if (!t.Start(c.arguments, c.directory)) continue;
        if (Check(WaitUntil([&] { return t.RowCount() == static_cast<int>(c.rows.size()); }),
                  std::string(c.what) + ": listed once the window is up",
                  Format("%d rows", t.RowCount()))) {
            CheckRows(t, c.what, c.rows);
        }
        t.Close();
    }

    // A playlist that cannot be opened: the error box of the open command, over the shown
    // window, and the program goes on with an empty list.
    Target t;
    if (!t.Start(L"C:\\test\\outside\\nosuch.m3u")) return;
    Check(IsWindowVisible(t.main) != 0, "a missing playlist: the window is shown");
    CheckOpenErrorBox(t, "a missing playlist");
    Check(t.Alive() && t.Responsive() && t.RowCount() == 0,
          "a missing playlist: the program stays up with an empty list");
    Check(t.OpenPlaylist(kDir + "\\one.m3u") && t.RowCount() == 1,
          "a missing playlist: File > Open works afterwards");
    t.Close();
}

void RelativeEntriesScenario() {
    BeginScenario("relative-entries");
    if (!WriteOutsideFixtures()) return;
    const std::string playlist = kDir + "\\relative.m3u";
    // Every way starts the program in C:\ and lists the same rows.
    {
        Target t;
        if (t.Start() && Check(t.OpenPlaylist(playlist), "opened through the dialog")) {
            CheckRows(t, "after the dialog", kRelativeRows);
        }
    }
    {
        Target t;
        if (t.Start(Widen(playlist)) &&
            Check(WaitUntil([&] { return t.RowCount() == 2; }), "opened from the command line")) {
            CheckRows(t, "from the command line", kRelativeRows);
        }
    }
    {
        Target t;
        if (t.Start() &&
            Check(DropFiles(t, Center(WindowRect(t.list)), {Widen(playlist)}) && Caught(t),
                  "dropped on the list")) {
            CheckRows(t, "after a drop", kRelativeRows);
        }
    }
}

void DropScenario() {
    BeginScenario("drop");
    if (!WriteOutsideFixtures()) return;
    const std::wstring one = Widen(kDir + "\\one.m3u");
    const std::wstring two = L"C:\\test\\outside\\with space\\two lists.m3u";
    Target t;
    if (!t.Start()) return;
    Check(AcceptsDrops(t), "the window accepts dropped files");

    // Several files dropped on the list: the first is opened, the rest ignored.
    if (Check(DropFiles(t, Center(WindowRect(t.list)), {two, one}) && Caught(t),
              "two playlists dropped on the list")) {
        CheckRows(t, "the first dropped playlist", kTwoRows);
    }

    // Rows selected and a text on the clipboard: a drop neither copies nor touches them.
    Click(t.RowPoint(0));
    Chord({VK_CONTROL, 'A'});
    Check(t.SelectedCount() == 2 && t.ButtonEnabled(kCopyButton),
          "all rows selected, Copy enabled");
    Check(ClipboardPutText("kept"), "a text is put on the clipboard");
    if (Check(DropFiles(t, Center(WindowRect(t.toolbar)), {one}) && Caught(t),
              "a playlist dropped on the toolbar")) {
        CheckRows(t, "the dropped playlist replaces the list", kOneRows);
    }
    Check(ClipboardHas(CF_TEXT) && !ClipboardHas(CF_HDROP) && !t.ButtonEnabled(kCopyButton),
          "the drop copied nothing: the clipboard keeps its text, Copy is disabled");

    // While a modal dialog is up the window takes no drops.
    PostMessageA(t.main, WM_COMMAND, kAboutCommand, 0);
    HWND about = t.WaitDialog("About");
    if (Check(about != nullptr, "Help > About shows its dialog")) {
        Check(!AcceptsDrops(t), "no drops are accepted while About is up");
        Check(DropFiles(t, Center(WindowRect(t.list)), {two}) && Caught(t) &&
                  t.RowCount() == static_cast<int>(kOneRows.size()),
              "a drop that arrives all the same is ignored", Format("%d rows", t.RowCount()));
        PostMessageA(about, WM_CLOSE, 0, 0);
        Check(WaitUntil([&] { return !IsWindowVisible(about) && AcceptsDrops(t); }),
              "drops are accepted again once About is closed");
    }

    // A dropped file that cannot be opened: the open command's error box.
    if (Check(DropFiles(t, Center(WindowRect(t.list)), {Widen(kDir + "\\nosuch.m3u")}),
              "a missing playlist dropped")) {
        CheckOpenErrorBox(t, "a missing playlist dropped");
    }
    Check(t.Alive() && t.Responsive(), "the program is still running");
    t.Close();
}

// On a drive whose every call waits 1.5 s (a server waking up), with checks inside such calls:
// Escape, a drop of another playlist and closing the window each take effect at once.
void NothingWaitsScenario() {
    BeginScenario("nothing-waits");
    const std::string drive = Env("E2E_SLOW_DRIVE");
    const int n = std::atoi(Env("E2E_SLOW_FILES").c_str());
    std::string slow;
    for (int i = 0; i < n; ++i)
        slow += Format("%s\\d%04d\\%07d.mp3\r\n", drive.c_str(), i / 3, i);
    const std::string playlist = "C:\\test\\stuck.m3u";
    if (!Check(!drive.empty() && n > 0 && WriteOutsideFixtures() && WriteBytes(playlist, slow),
               "a playlist of the slow drive's files"))
        return;
    // Each step starts the load again and lets its checks get into their calls first.
    auto openSlow = [&](Target& t) {
        const bool opened = t.StartOpen(playlist) && t.RowCount() == n;
        Settle(500);
        return Check(opened && !t.Checked(0), "the slow playlist is listed, its checks under way");
    };
    auto since = [](DWORD began) { return GetTickCount() - began; };
    // The calls take 1.5 s each, and a check makes two; under qemu (32-bit Wine here) everything
    // takes up to the run's time scale longer.
    const int scale = std::max(1, std::atoi(Env("SONVISTA_E2E_TIME_SCALE").c_str()));
    const DWORD kAtOnce = 1000 * static_cast<DWORD>(scale);

    Target t;
    if (!Check(t.Start(), "program starts")) return;
    t.MakeForeground();
    if (!openSlow(t)) return;
    Click(t.RowPoint(0));
    DWORD began = GetTickCount();
    Tap(VK_ESCAPE);
    const bool stopped = t.Checked(5000);
    DWORD took = since(began);
    Check(stopped && took <= kAtOnce, "Escape stops the checks at once", Format("%lu ms", took));

    if (!openSlow(t)) return;
    // Timed from the drop's posting, once the hook that posts it is in the program.
    const bool dropped = DropFiles(t, Center(WindowRect(t.list)), {Widen(kDir + "\\one.m3u")});
    began = GetTickCount();
    const bool listed = dropped && WaitUntil([&] { return t.RowCount() == 1; }, 5000, 10);
    took = since(began);
    Check(listed && took <= kAtOnce, "a playlist dropped meanwhile is listed at once",
          Format("%lu ms", took));
    CheckRows(t, "the dropped playlist's row, checked", kOneRows);

    if (!openSlow(t)) return;
    began = GetTickCount();
    PostMessageA(t.main, WM_CLOSE, 0, 0);
    const bool exited = t.Exited(5000);
    took = since(began);
    Check(exited && took <= kAtOnce, "closing ends the program at once", Format("%lu ms", took));
    t.Close();
}

}  // namespace e2e
