// Input no one would write by hand and more than anyone would select: long lines, lone CRs,
// NUL bytes, every byte value, random and binary files, wildcards, paths around MAX_PATH, 150
// file types, lines of 5 MB with no CR or ended by an LF alone, a folder typed into the open dialog
// and a 20,000-row copy, also with the clipboard held by the driver. Every case must end in the
// rows (or the file list) that the reading and copying rules give, or in the error box; never in a
// crash, a hang or a cut-off text; and the program's peak memory must stay within a bound that
// follows from the input. The same at full size, lines of 100 MB and a million entries, runs only
// with the long tests (huge-line-100mb, million-entries).
#include "harness.h"
#include "scenarios.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>

#include "support/literal_playlist.h"

namespace e2e {

namespace {

const std::string kDir = "C:\\test\\robust";

// ---- What the rules say a playlist lists ---------------------------------------------------

// A playlist whose telling splits each land on a 64 KiB border, where the reader takes up its
// next block of the file: inside a location's CR LF and a comment's CR LF, before a comment's
// comma and right after it, before a '#', between two CRs, and the end of the file right after
// a location's CR.
std::string BlockBorders() {
    const size_t kBlock = 64 * 1024;
    std::string bytes;
    size_t border = kBlock;
    // A filler location line, then `text`, whose first `before` bytes end at the next border.
    auto across = [&](const std::string& text, size_t before) {
        const std::string head = "C:\\fill";
        bytes += head + std::string(border - before - bytes.size() - head.size() - 2, 'f') + "\r\n";
        bytes += text;
        border += kBlock;
    };
    across("C:\\test\\a.mp3\r\n", 14);
    across("#EXTINF:1,Two\r\nC:\\test\\b.mp3\r\n", 14);
    across("#EXTINF:1,Three\r\nC:\\test\\a.mp3\r\n", 9);
    across("#EXTINF:1,Four\r\nC:\\test\\b.mp3\r\n", 10);
    across("#EXTINF:1,Five\r\nC:\\test\\a.mp3\r\n", 0);
    across("C:\\test\\a.mp3\r\rC:\\test\\b.mp3\r\n", 14);
    across("C:\\test\\song.txt\r", 17);
    return bytes;
}

// How a listed location is treated, from its first characters: a stream (`scheme://...`, a
// scheme of two or more characters) and another machine's path (`\\server\share`, also as
// `//server/share` or `\\?\UNC\...`) are not looked for from a playlist on a local disk, a
// device (`\\.\...`, any other `\\?\...` but a drive's) never; the rest is a path of this
// machine. None of the hostile inputs holds a `file:` URI: the locations scenario has those.
enum class Kind { Local, Network, Device, Stream };

Kind KindOf(const std::string& location) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto separator = [&](size_t i) {
        return i < location.size() && (location[i] == '\\' || location[i] == '/');
    };
    if (!location.empty() && letter(location[0])) {
        size_t i = 1;
        while (i < location.size() &&
               (letter(location[i]) || (location[i] >= '0' && location[i] <= '9') ||
                location[i] == '+' || location[i] == '-' || location[i] == '.'))
            ++i;
        if (i >= 2 && location.compare(i, 3, "://") == 0) return Kind::Stream;
    }
    if (!separator(0) || !separator(1)) return Kind::Local;
    if ((location.size() < 3 || (location[2] != '?' && location[2] != '.')) || !separator(3))
        return Kind::Network;
    if (location[2] == '.') return Kind::Device;
    const std::string rest = location.substr(4);
    if (rest.size() >= 3 && (rest[0] | 0x20) == 'u' && (rest[1] | 0x20) == 'n' &&
        (rest[2] | 0x20) == 'c' && (rest.size() == 3 || rest[3] == '\\' || rest[3] == '/'))
        return Kind::Network;
    return rest.size() >= 2 && letter(rest[0]) && rest[1] == ':' ? Kind::Local : Kind::Device;
}

// What the file list holds for a listed location (ANSI bytes, decoded one by one in the code
// page) before any resolving: nothing for a stream or a device; otherwise the location with
// every '/' made '\\'.
bool CopiedPath(const std::string& location, std::wstring& path) {
    const Kind kind = KindOf(location);
    if (kind == Kind::Stream || kind == Kind::Device) return false;
    path.clear();
    for (char b : location) {
        WCHAR unit = 0;
        MultiByteToWideChar(CP_ACP, 0, &b, 1, &unit, 1);
        path += unit == L'/' ? L'\\' : unit;
    }
    return true;
}

// The full path the system makes of `location` relative to `folder`: where the open dialog left
// the program, whose file list names such a location by its full path.
std::wstring FullPathIn(const std::string& folder, const std::wstring& location) {
    SetCurrentDirectoryA(folder.c_str());
    std::wstring path(GetFullPathNameW(location.c_str(), 0, nullptr, nullptr), L'\0');
    const DWORD n =
        GetFullPathNameW(location.c_str(), static_cast<DWORD>(path.size()), path.data(), nullptr);
    SetCurrentDirectoryA("C:\\");
    path.resize(n < path.size() ? n : 0);
    return path;
}

// The rows one program run must show, playlist after playlist: the reading rules read
// literally, each location completed with the playlist's drive (unless it is a stream or starts
// with two separators), and an image for each type of the locations the test states to name
// existing files (listed up to their first NUL, as the list shows them and the system reads
// them). The rows not looked for show the globe, the image after every type icon met so far.
// The type cache lives as long as the window, so it is kept here across loads too.
class Expectation {
  public:
    std::vector<Row> Load(const std::string& playlistPath, const std::string& bytes,
                          const std::set<std::string>& existing) {
        sonvista::support::Literal literal;
        literal.bytes = bytes;
        literal.drive.clear();  // the drive goes in below, once the type is taken
        literal.Run();
        std::vector<Row> rows;
        std::vector<size_t> notLookedFor;
        for (const sonvista::support::Row& e : literal.rows) {
            const size_t dot = e.location.rfind('.');
            const std::string type =
                dot == std::string::npos ? e.location : e.location.substr(dot + 1);
            std::string location = e.location;
            const Kind kind = KindOf(location);
            const bool twoSeparators = location.size() >= 2 &&
                                       (location[0] == '\\' || location[0] == '/') &&
                                       (location[1] == '\\' || location[1] == '/');
            if (kind != Kind::Stream && !twoSeparators &&
                (location.size() < 2 || location[1] != ':')) {
                location.insert(0, playlistPath, 0, 2);
            }
            Row r;
            r.name = e.name.c_str();
            r.location = location.c_str();
            r.image = 0;
            if (kind != Kind::Local) {
                notLookedFor.push_back(rows.size());
            } else if (existing.count(r.location) != 0) {
                auto slot = std::find(types_.begin(), types_.end(), type);
                if (slot == types_.end()) slot = types_.insert(types_.end(), type);
                r.image = static_cast<int>(slot - types_.begin()) + 1;
            }
            rows.push_back(r);
        }
        for (size_t i : notLookedFor)
            rows[i].image = static_cast<int>(types_.size()) + 1;
        return rows;
    }

  private:
    std::vector<std::string> types_;
};

// ---- Files and clipboard -------------------------------------------------------------------

// Paths past MAX_PATH need the wide functions and the \\?\ prefix.
std::wstring LongPath(const std::string& path) {
    return L"\\\\?\\" + Widen(path);
}

bool MakeDirectory(const std::string& path) {
    return CreateDirectoryW(LongPath(path).c_str(), nullptr) ||
           GetLastError() == ERROR_ALREADY_EXISTS;
}

bool MakeFile(const std::string& path) {
    HANDLE f = CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(f, "data\r\n", 6, &written, nullptr) && written == 6;
    CloseHandle(f);
    return ok;
}

// Sets a file's last-write time to 1 June of `year`, noon, and reads it back.
bool SetWriteYear(const std::string& path, int year) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = 6;
    st.wDay = 1;
    st.wHour = 12;
    FILETIME ft{};
    HANDLE f = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    FILETIME back{};
    const bool ok = SystemTimeToFileTime(&st, &ft) && SetFileTime(f, nullptr, nullptr, &ft) &&
                    GetFileTime(f, nullptr, nullptr, &back) && CompareFileTime(&ft, &back) == 0;
    CloseHandle(f);
    return ok;
}

// Control+A, then Control+C in the list; the file list must hold the rows' files (`paths`) in
// list order, and both keys must be done within `limitMs` each.
void CheckSelectAllAndCopy(Target& t, const std::string& what,
                           const std::vector<std::wstring>& paths, DWORD limitMs) {
    const int rows = t.RowCount();
    Click(t.RowPoint(0));
    ULONGLONG start = GetTickCount64();
    Chord({VK_CONTROL, 'A'});
    const bool all = WaitUntil([&] { return t.SelectedCount() == rows; }, limitMs);
    std::printf("     %s: Control+A took %llu ms\n", what.c_str(), GetTickCount64() - start);
    Check(all && t.ButtonEnabled(kCopyButton),
          Format("%s: Control+A selects all %d rows and enables Copy", what.c_str(), rows),
          Format("%d selected", t.SelectedCount()));

    ClipboardClear();
    start = GetTickCount64();
    Chord({VK_CONTROL, 'C'});
    const bool arrived = WaitUntil([] { return ClipboardHas(CF_HDROP); }, limitMs);
    std::printf("     %s: Control+C took %llu ms\n", what.c_str(), GetTickCount64() - start);
    if (!Check(arrived, what + ": Control+C places a file list")) return;
    const DropBlock drop = ReadDrop();
    const std::vector<unsigned char> want = ExpectedDrop(paths);
    size_t staged = 0;
    for (const std::wstring& p : paths)
        staged += p.size() + 1;
    Check(drop.bytes.size() == 2 * staged + 25,
          Format("%s: the block is 2T+25 = %zu bytes", what.c_str(), 2 * staged + 25),
          Format("%zu", drop.bytes.size()));
    Check(drop.bytes == want, what + ": header, every location in list order, five zero bytes",
          FirstDifference(drop.bytes, want));
    Check(
        drop.count == paths.size() && !drop.files.empty() && drop.files.front() == paths.front() &&
            drop.last == paths.back(),
        Format("%s: DragQueryFileW counts %d files, first and last as listed", what.c_str(), rows),
        Format("%u files", drop.count));
    Check(t.Responsive(), what + ": the program still answers");
}

// ---- Slow loads ---------------------------------------------------------------------------

// File > Open and the dialog, then a wait of up to `timeoutMs` for the program to answer again
// (it reads the whole playlist before it does); the time taken goes to *elapsedMs.
bool OpenAndWait(Target& t, const std::string& path, DWORD timeoutMs, ULONGLONG* elapsedMs) {
    PostMessageA(t.main, WM_COMMAND, kOpenCommand, 0);
    HWND dlg = t.WaitOpenDialog();
    const ULONGLONG start = GetTickCount64();
    const bool done = dlg && t.ConfirmOpenDialog(dlg, path, timeoutMs);
    *elapsedMs = GetTickCount64() - start;
    return done;
}

}  // namespace

// ---- Scenarios -----------------------------------------------------------------------------

void OddPlaylistsScenario() {
    BeginScenario("odd-playlists");
    const std::string wild = kDir + "\\wild";
    bool made = MakeDirectory(kDir) && MakeDirectory(wild) && MakeDirectory(wild + "\\dir.x");
    for (const char* f : {"a.mp3", "b.mp3", "file.y"})
        made = MakeFile(wild + "\\" + f) && made;
    Check(made, "fixtures in " + wild);
    // Files written outside the years an MS-DOS date can hold.
    const std::string dates = kDir + "\\dates";
    made = MakeDirectory(dates) && MakeFile(dates + "\\new.z");
    for (const auto& [name, year] : {std::pair{"old.z", 1979}, std::pair{"future.z", 2108}}) {
        made = MakeFile(dates + "\\" + name) && SetWriteYear(dates + "\\" + name, year) && made;
    }
    Check(made, "files of 1979 and 2108 in " + dates);

    const std::string longName(1000000, 'n');
    const std::string longLocation = "C:\\test\\" + std::string(1000000, 'x') + ".mp3";
    // One program run: the type cache goes on from case to case (mp3 1, txt 2, "mp3\0tail" 3,
    // y 4, "mp?" 5, z 6).
    // A case with copyAll is then copied whole: Control+A, Control+C give the listed locations,
    // in order.
    const std::vector<PlaylistCase> cases = {
        // A CR alone ends a line, and the empty line between two is no entry; the last line is
        // listed at the end of the file.
        {"cr-only.m3u",
         "#EXTM3U\r#EXTINF:1,One\rC:\\test\\a.mp3\r\r#EXTINF:2,Two\rC:\\test\\song.txt",
         {{"One", "C:\\test\\a.mp3", 1}, {"Two", "C:\\test\\song.txt", 2}}},
        // Line ends alone, also with spaces and tabs between them: no entry at all.
        {"crs.m3u", "\r\r\r\r\n\n \r\t\n\r\n", {}},
        // A million-character name and location are listed whole, and copied whole.
        {"long-lines.m3u",
         "#EXTINF:1," + longName + "\r\n" + longLocation +
             "\r\n#EXTINF:1,After\r\nC:\\test\\b.mp3\r\n",
         {{longName, longLocation, 0}, {"After", "C:\\test\\b.mp3", 1}},
         true},
        // A NUL byte ends the texts the list shows and the path the search sees, but the type
        // is everything after the last dot: "mp3\0tail" is a type of its own. The copy takes
        // the locations as listed.
        {"nul-bytes.m3u",
         std::string("#EXTINF:1,Na") + '\0' + "me\r\nC:\\test\\a.mp3" + '\0' +
             "tail\r\n#EXTINF:1,Plain\r\nC:\\test\\a.mp3\r\n",
         {{"Na", "C:\\test\\a.mp3", 3}, {"Plain", "C:\\test\\a.mp3", 1}},
         true},
        // Wildcards: a location exists when the search's first match is a file.
        {"wild.m3u",
         "C:\\test\\robust\\wild\\?.mp3\r\n"
         "C:\\test\\robust\\wild\\*.y\r\n"
         "C:\\test\\robust\\wild\\d?r.x\r\n"
         "C:\\test\\robust\\wild\\nomatch*\r\n"
         "C:\\test\\robust\\wild\\a.mp?\r\n"
         "C:\\test\\robust\\wild\r\n"
         "C:\\test\\robust\\wild\\\r\n"
         "C:\\test\\a.mp3\\\r\n",
         {{"", "C:\\test\\robust\\wild\\?.mp3", 1},
          {"", "C:\\test\\robust\\wild\\*.y", 4},
          {"", "C:\\test\\robust\\wild\\d?r.x", 0},
          {"", "C:\\test\\robust\\wild\\nomatch*", 0},
          {"", "C:\\test\\robust\\wild\\a.mp?", 5},
          {"", "C:\\test\\robust\\wild", 0},
          {"", "C:\\test\\robust\\wild\\", 0},
          {"", "C:\\test\\a.mp3\\", 0}}},
        // Written in 1979 or 2108: not existing files, found by name or by wildcard.
        {"dates.m3u",
         "C:\\test\\robust\\dates\\old.z\r\nC:\\test\\robust\\dates\\future.z\r\n"
         "C:\\test\\robust\\dates\\?ld.z\r\nC:\\test\\robust\\dates\\new.z\r\n",
         {{"", "C:\\test\\robust\\dates\\old.z", 0},
          {"", "C:\\test\\robust\\dates\\future.z", 0},
          {"", "C:\\test\\robust\\dates\\?ld.z", 0},
          {"", "C:\\test\\robust\\dates\\new.z", 6}}},
    };

    Target t;
    if (!t.Start()) return;
    const MemoryUse memory = MemoryOf(t.process);
    CheckPlaylists(t, kDir, cases, longLocation.size() + 16, [&](const PlaylistCase& c) {
        if (!c.copyAll) return;
        std::vector<std::wstring> paths;
        for (const Row& r : c.rows)
            paths.push_back(Widen(r.location));
        CheckSelectAllAndCopy(t, c.file, paths, 5000);
    });
    Check(t.Alive() && t.Responsive(), "the program is still running");
    CheckPeakMemory(t, "odd playlists", memory, kSmallInputMemory, kSmallInputWhy);
    t.Close();
}

void BytesAndPathsScenario() {
    BeginScenario("bytes-and-paths");
    MakeDirectory(kDir);

    std::mt19937 random(20240607);
    std::string noise(64 * 1024, '\0');
    for (char& c : noise)
        c = static_cast<char>(random() & 0xFF);

    // A real program's bytes.
    std::string binary;
    HANDLE f = CreateFileA("C:\\windows\\notepad.exe", GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
        binary.resize(GetFileSize(f, nullptr));
        DWORD got = 0;
        ReadFile(f, binary.data(), static_cast<DWORD>(binary.size()), &got, nullptr);
        binary.resize(got);
        CloseHandle(f);
    }
    Check(!binary.empty(), Format("a program read (%zu bytes) to be a playlist", binary.size()));

    // Locations the system reads in more than one way: trailing dots and spaces, "." and "..",
    // forward slashes, stream names, device names, the DOS wildcards < > ".
    const std::string paths =
        "C:\\test\\a.mp3.\r\nC:\\test\\a.mp3 \r\nC:\\test\\a.mp3\\.\r\nC:\\test\\a.mp3\\..\r\n"
        "C:\\test\\a.mp3\\..\\b.mp3\r\nC:\\test\\..\\..\\test\\song.txt\r\nC:/test/B2.MP3\r\n"
        "C:\\test\\a.mp3::$DATA\r\nC:\\test\\con\r\nC:\\test\\aux.mp3\r\nnul\r\n"
        "C:\\test\\a<mp3\r\nC:\\test\\a>mp3\r\nC:\\test\\\"a.mp3\"\r\nC:\\TEST\\A.MP3\\\\\r\n";
    // What the system answers for them: a trailing dot or space is dropped, "\." is the file
    // itself and ".." steps back over it (and stays at the root above it), '/' separates like
    // '\', and '>' matches any one character. Not files: "a.mp3\.." is the folder, a stream
    // name, devices, '<' and '"' here, and a doubled trailing backslash.
    const std::set<std::string> pathsExisting = {
        "C:\\test\\a.mp3.",
        "C:\\test\\a.mp3 ",
        "C:\\test\\a.mp3\\.",
        "C:\\test\\a.mp3\\..\\b.mp3",
        "C:\\test\\..\\..\\test\\song.txt",
        "C:/test/B2.MP3",
        "C:\\test\\a>mp3",
    };

    const std::string borders = BlockBorders();

    // Every byte value, NUL included: up, down and up again.
    std::string everyByte;
    for (int i = 0; i < 3 * 256; ++i)
        everyByte += static_cast<char>(i / 256 == 1 ? 255 - i % 256 : i % 256);
    // One entry whose name and location hold every byte from 0x01 to 0xFF but CR and LF, which
    // end the line wherever they stand.
    std::string allButLineEnds;
    for (int i = 1; i < 256; ++i)
        if (i != '\r' && i != '\n') allButLineEnds += static_cast<char>(i);
    const std::string allBytes =
        "#EXTINF:1," + allButLineEnds + "\r\nC:\\test\\robust\\" + allButLineEnds + "\r\n";

    // The files of the borders playlist are the common ones in C:\test; no location of the
    // program, the noise or the byte values names a file. A case with copyAll is then copied
    // whole: each byte becomes the unit the ANSI code page gives it. The rows `asListed` names go
    // into the file list as they are listed: full paths, and the drive alone that a line starting
    // with a NUL leaves. Every other row is listed relative to a folder and goes in as the system
    // completes it in the playlist's folder, where the dialog left the program.
    const std::set<std::string> commonFiles = {"C:\\test\\a.mp3", "C:\\test\\b.mp3",
                                               "C:\\test\\song.txt"};
    struct Case {
        const char* file;
        const std::string& bytes;
        const std::set<std::string>& existing;
        bool copyAll;
        std::set<size_t> asListed;
    };
    const Case inputs[] = {
        {"paths.m3u", paths, pathsExisting, false, {}},
        {"borders.m3u", borders, commonFiles, false, {}},
        {"program.m3u", binary, {}, false, {}},
        // Rows 104 and 154 are the drive alone, the others begin with C:\ or C:/.
        {"noise.m3u", noise, {}, true, {27, 104, 154, 377, 459}},
        // The drive alone, then six relative locations.
        {"every-byte.m3u", everyByte, {}, true, {0}},
        {"all-bytes.m3u", allBytes, {}, true, {0}},
    };
    Expectation rules;
    std::vector<PlaylistCase> cases;
    for (const Case& c : inputs) {
        const std::string path = kDir + "\\" + c.file;
        cases.push_back({c.file, c.bytes, rules.Load(path, c.bytes, c.existing), c.copyAll});
    }
    Target t;
    if (!t.Start()) return;
    const MemoryUse memory = MemoryOf(t.process);
    CheckPlaylists(t, kDir, cases, 64 * 1024, [&](const PlaylistCase& c) {
        if (!c.copyAll) return;
        const Case& input = *std::find_if(std::begin(inputs), std::end(inputs),
                                          [&](const Case& i) { return c.file == i.file; });
        std::vector<std::wstring> units;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            std::wstring path;
            if (!CopiedPath(c.rows[i].location, path)) continue;
            units.push_back(input.asListed.count(i) ? path : FullPathIn(kDir, path));
        }
        CheckSelectAllAndCopy(t, c.file, units, 5000);
    });
    Check(t.Alive() && t.Responsive(), "the program is still running");
    CheckPeakMemory(t, "bytes and paths", memory, kSmallInputMemory, kSmallInputWhy);
    t.Close();
}

// Names the system takes for devices, typed into the open dialog: a device is not a playlist
// (a read from a serial port would wait forever), so each is a file that cannot be opened.
void DeviceNamesScenario() {
    BeginScenario("device-names");
    MakeDirectory(kDir);
    WriteBytes(kDir + "\\here.m3u", "");  // the dialog's folder view must show something
    Target t;
    if (!t.Start()) return;
    const MemoryUse memory = MemoryOf(t.process);
    for (const char* name : {"nul.m3u", "con.m3u", "aux.m3u"}) {
        const std::string path = kDir + "\\" + name;
        PostMessageA(t.main, WM_COMMAND, kOpenCommand, 0);
        HWND dlg = t.WaitOpenDialog();
        if (!Check(dlg != nullptr, std::string(name) + ": File > Open shows the dialog")) break;
        t.SubmitOpenDialog(dlg, path);
        WaitUntil([&] { return !IsWindow(dlg); });
        const bool answers = t.Responsive(3000);
        HWND box = t.WaitDialog("Error", 500);
        std::string outcome = box ? "an error box" : answers ? "an empty list" : "no answer";
        if (box) {
            HWND text = GetDlgItem(box, 0xFFFF);
            outcome += " saying " + Quote(text ? TextOf(text) : "");
        }
        Check(answers && box && TextOf(GetDlgItem(box, 0xFFFF)) == "Can't opened File!" &&
                  t.RowCount() == 0,
              path + ": \"Can't opened File!\", an empty list, and the window answers", outcome);
        if (box) {
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            WaitUntil([&] { return !IsWindow(box); });
        }
        if (!answers) break;
    }
    CheckPeakMemory(t, "device names", memory, kSmallInputMemory, kSmallInputWhy);
    // A program stuck in a read does not answer WM_CLOSE either.
    if (!t.Responsive(100)) TerminateProcess(t.process, 99);
    t.Close();
}

void LongLocationsScenario() {
    BeginScenario("long-locations");
    // C:\test\robust\long\<100 d>\<100 e>\ is 222 characters; the file names make up the rest.
    const std::string base =
        kDir + "\\long\\" + std::string(100, 'd') + "\\" + std::string(100, 'e') + "\\";
    bool made = MakeDirectory(kDir) && MakeDirectory(kDir + "\\long");
    made = MakeDirectory(kDir + "\\long\\" + std::string(100, 'd')) && made;
    made = MakeDirectory(base.substr(0, base.size() - 1)) && made;
    std::vector<std::string> locations;
    for (size_t length : {259, 260, 261, 300}) {
        const std::string type = Format(".l%zu", length);
        std::string location = base + std::string(length - base.size() - type.size(), 'f') + type;
        made = MakeFile(location) && made;
        locations.push_back(location);
    }
    // A relative location far past MAX_PATH: it gets the drive and names nothing.
    locations.push_back(std::string(600, 'r') + ".mp3");
    Check(made, "files with locations of 259, 260, 261 and 300 characters exist");

    std::string playlist;
    for (const std::string& l : locations)
        playlist += "#EXTINF:1,len\r\n" + l + "\r\n";
    const std::string path = kDir + "\\long.m3u";
    WriteBytes(path, playlist);
    // The search finds the files at 259 and 260 characters (the system here takes a path one
    // past what MAX_PATH holds with its NUL), not the longer ones.
    const std::vector<Row> want = Expectation().Load(path, playlist, {locations[0], locations[1]});

    Target t;
    if (!t.Start()) return;
    const MemoryUse memory = MemoryOf(t.process);
    if (!Check(t.OpenPlaylist(path), "long.m3u opens through the dialog")) return;
    CheckRows(t, "long.m3u", want, 1024);
    Check(t.RowCount() == 5 && CellReader(t, 16).Image(0) == 1,
          "the 259-character location (MAX_PATH with its NUL) is an existing file of type 1");
    // The file list holds the full paths as they are, and the relative one in the playlist's
    // folder, where the dialog left the program.
    std::vector<std::wstring> paths;
    for (size_t i = 0; i < 4; ++i)
        paths.push_back(Widen(locations[i]));
    paths.push_back(Widen(kDir + "\\" + locations[4]));
    CheckSelectAllAndCopy(t, "long locations", paths, 5000);

    // Playlists whose own paths are 260 and 261 characters long: each opens if CreateFileA
    // opens it, and otherwise the open fails with the error box. (Longer names typed into the
    // open dialog bring the system's dialog itself down under Wine.)
    for (size_t length : {260, 261}) {
        const std::string list = base + std::string(length - base.size() - 4, 'p') + ".m3u";
        HANDLE f = CreateFileW(LongPath(list).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        const std::string bytes = "#EXTINF:1,Deep\r\nC:\\test\\a.mp3\r\n";
        DWORD written = 0;
        WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(f);
        f = CreateFileA(list.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        const bool opens = f != INVALID_HANDLE_VALUE;
        if (opens) CloseHandle(f);
        const std::string what = Format("a playlist at a %zu-character path", length);
        if (!Check(t.OpenPlaylist(list), what + ": the dialog takes it")) continue;
        HWND box = t.WaitDialog("Error", opens ? 300 : 3000);
        if (opens) {
            Check(!box && t.RowCount() == 1 && t.GetRow(0).name == "Deep",
                  what + ": CreateFileA opens it, so it is listed",
                  Format("%d rows", t.RowCount()));
        } else {
            HWND text = box ? GetDlgItem(box, 0xFFFF) : nullptr;
            Check(text && TextOf(text) == "Can't opened File!" && t.RowCount() == 0,
                  what + ": CreateFileA cannot open it, so \"Can't opened File!\"",
                  Format("%d rows", t.RowCount()));
        }
        if (box) {
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            WaitUntil([&] { return !IsWindow(box); });
        }
    }
    CheckPeakMemory(t, "long locations", memory, kSmallInputMemory, kSmallInputWhy);
    t.Close();
}

void ManyTypesScenario() {
    BeginScenario("many-types");
    const std::string dir = kDir + "\\types";
    bool made = MakeDirectory(kDir) && MakeDirectory(dir);
    const int kTypes = 150;
    std::string playlist;
    std::vector<Row> want;
    for (int k = 1; k <= kTypes; ++k) {
        const std::string location = Format("%s\\f.t%03d", dir.c_str(), k);
        made = MakeFile(location) && made;
        playlist += location + "\r\n";
        want.push_back({"", location, k});
    }
    // A missing file, then the first and the last type again, through other files.
    for (const char* name : {"missing.t999", "g.t001", "g.t150"}) {
        const std::string location = dir + "\\" + name;
        if (name[0] == 'g') made = MakeFile(location) && made;
        playlist += location + "\r\n";
    }
    want.push_back({"", dir + "\\missing.t999", 0});
    want.push_back({"", dir + "\\g.t001", 1});
    want.push_back({"", dir + "\\g.t150", kTypes});
    Check(made, Format("%d files of %d types exist", kTypes + 2, kTypes));
    const std::string path = kDir + "\\types.m3u";
    WriteBytes(path, playlist);

    Target t;
    if (!t.Start()) return;
    const MemoryUse memory = MemoryOf(t.process);
    const ULONGLONG start = GetTickCount64();
    if (!Check(t.OpenPlaylist(path), "types.m3u opens through the dialog")) return;
    std::printf("     %d types listed in %llu ms\n", kTypes, GetTickCount64() - start);
    CheckRows(t, "types.m3u", want);

    // Image k must exist in the list for the row to show it: an index past the list's end
    // draws nothing. Rows of types 1, 99, 100 and 150 each show an icon.
    t.MakeForeground();
    for (int row : {0, 98, 99, kTypes - 1}) {
        SendMessageA(t.list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
        Settle(300);
        RECT r = t.RowRect(row, LVIR_ICON);
        InflateRect(&r, -1, -1);
        const int drawn =
            CountPixels(r, [](int red, int g, int b) { return red < 200 || g < 200 || b < 200; });
        Check(drawn >= 10, Format("row %d shows the icon of type %d", row, row + 1),
              Format("%d drawn pixels in %s", drawn, RectText(r).c_str()));
    }
    CheckPeakMemory(t, "150 types", memory, kSmallInputMemory, kSmallInputWhy);
    t.Close();
}

namespace {

// Control+C again and again while the driver holds the clipboard open: nothing is placed and
// the program goes on answering. Each try builds a block of `blockSize` bytes that cannot be
// placed; the program must not keep them all.
void CheckCopiesWhileClipboardHeld(Target& t, const std::string& what, SIZE_T blockSize, int tries,
                                   DWORD limitMs) {
    const int last = t.RowCount() - 1;
    ClipboardClear();
    if (!Check(OpenClipboard(DriverWindow()) != 0, what + ": the driver holds the clipboard")) {
        return;
    }
    const MemoryUse before = MemoryOf(t.process);
    int done = 0;
    const ULONGLONG start = GetTickCount64();
    for (; done < tries; ++done) {
        Chord({VK_CONTROL, 'C'});
        // Control with End or Home only moves the focus; once it has moved, the copy before it
        // has run.
        const WORD key = done % 2 ? VK_HOME : VK_END;
        Chord({VK_CONTROL, key});
        const int want = done % 2 ? 0 : last;
        if (!WaitUntil([&] { return t.FocusedRow(30000) == want; }, limitMs)) break;
    }
    const MemoryUse after = MemoryOf(t.process);
    std::printf("     %s: %d copies with the clipboard held took %llu ms; working set %s -> %s\n",
                what.c_str(), done, GetTickCount64() - start,
                MegabytesText(before.workingSet).c_str(), MegabytesText(after.workingSet).c_str());
    const bool boxes = !t.OtherVisibleWindows().empty();
    CloseClipboard();
    Check(done == tries && t.Responsive() && !boxes,
          Format("%s: %d times Control+C while the clipboard is held: no box, still answering",
                 what.c_str(), tries),
          Format("%d done, %s", done, boxes ? "a box shows" : "no box"));
    Check(!ClipboardHas(CF_HDROP), what + ": nothing was placed");
    // The block of the last try may be kept, and one more may be on its way out; a program
    // that kept every block would need `tries` of them.
    const SIZE_T allowance = 2 * blockSize + 2 * 1024 * 1024;
    Check(after.workingSet <= before.workingSet + allowance,
          Format("%s: the unplaced blocks (%s each) are not kept; at most %s more", what.c_str(),
                 MegabytesText(blockSize).c_str(), MegabytesText(allowance).c_str()),
          Format("%s more", MegabytesText(after.workingSet - before.workingSet).c_str()));
}

// `rows` entries, one location line each: all of them listed in file order and all copied at
// once, within memory that grows with the rows, not faster. Then another playlist is opened and
// the program closed, each in a few seconds whatever the rows were.
void ManyEntries(int rows, DWORD loadLimitMs) {
    std::string playlist;
    std::vector<std::wstring> paths;
    auto location = [](int i) { return Format("C:\\test\\robust\\many\\track%07d.mp3", i); };
    for (int i = 0; i < rows; ++i) {
        const std::string l = location(i);
        playlist += l + "\r\n";
        paths.push_back(Widen(l));
    }
    MakeDirectory(kDir);
    const std::string path = kDir + "\\many.m3u";
    if (!Check(WriteBytes(path, playlist), Format("a playlist of %d entries (%s) written", rows,
                                                  MegabytesText(playlist.size()).c_str()))) {
        return;
    }

    Target t;
    if (!t.Start()) return;
    const MemoryUse start = MemoryOf(t.process);
    ULONGLONG elapsed = 0;
    const bool opened = OpenAndWait(t, path, loadLimitMs, &elapsed);
    std::printf("     %d entries listed in %llu ms\n", rows, elapsed);
    if (!Check(opened && t.RowCount() == rows, Format("%d rows listed", rows),
               Format("%d", t.RowCount()))) {
        TerminateProcess(t.process, 99);
        return;
    }
    // The program keeps each row's texts as read and a record of 32 bytes at most, and the list
    // keeps nothing per row; while the records grow they may be there twice. Plus 32 MB for the
    // open dialog's own modules.
    const SIZE_T listed = playlist.size() + static_cast<SIZE_T>(rows) * 64 + 32 * 1024 * 1024;
    CheckPeakMemory(t, Format("%d rows", rows), start, listed,
                    "the texts, 64 bytes a row and 32 MB");
    CellReader cells(t, 256);
    for (int i : {0, rows / 2, rows - 1}) {
        const Row got = cells.Get(i);
        Check(SameRow(got, {"", location(i), 0}),
              Format("row %d holds its location and no name, image 0", i), RowText(got));
    }
    CheckSelectAllAndCopy(t, Format("%d rows", rows), paths, loadLimitMs);
    size_t staged = 0;
    for (const std::wstring& p : paths)
        staged += p.size() + 1;
    CheckCopiesWhileClipboardHeld(t, Format("%d rows", rows), 2 * staged + 25, 6, loadLimitMs);
    // A copy stages T bytes, builds a block of 2T + 25 and hands it to the clipboard, which
    // may take a copy of its own: at most 6T more than the rows.
    CheckPeakMemory(t, Format("%d rows copied", rows), start, listed + 6 * staged,
                    "the rows, and six times the staged bytes");
    Check(t.Alive() && t.Responsive(), "the program is still running");

    // Emptying the list costs nothing that grows with its rows: another playlist opens, and
    // the program closes, as fast as after a short one.
    const std::string other = kDir + "\\one.m3u";
    WriteBytes(other, "#EXTINF:1,One\r\nC:\\test\\a.mp3\r\n");
    const bool reopened = OpenAndWait(t, other, 10000, &elapsed);
    std::printf("     another playlist opened in %llu ms\n", elapsed);
    Check(reopened && t.RowCount() == 1 && !t.ButtonEnabled(kCopyButton),
          Format("after %d rows another playlist opens within 10 s, with Copy disabled", rows),
          Format("%llu ms, %d rows", elapsed, t.RowCount()));
    const ULONGLONG closing = GetTickCount64();
    Check(t.Close(), Format("after %d rows the program closes within 5 s", rows),
          Format("%llu ms", GetTickCount64() - closing));
}

// Lines longer than anything real: files of `size` bytes with no CR anywhere, one line or a few
// ended by an LF alone, each in a program run of its own so that the peak memory is its own.
void HugeLines(size_t size) {
    MakeDirectory(kDir);
    const std::string path = kDir + "\\line.m3u";
    auto repeat = [&](const std::string& head, const std::string& unit, const std::string& tail) {
        std::string bytes = head;
        while (bytes.size() + unit.size() + tail.size() <= size)
            bytes += unit;
        bytes += std::string(size - bytes.size() - tail.size(), 'x');
        return bytes + tail;
    };
    auto quarters = [&] {
        std::string bytes;
        for (int i = 0; i < 4; ++i) {
            const std::string head = Format("C:\\test\\robust\\q%d", i);
            bytes +=
                head + std::string(size / 4 - head.size() - 5, 'x') + ".mp3" + (i < 3 ? "\n" : "");
        }
        return bytes;
    };
    auto halves = [&] {
        std::string bytes;
        const std::string location = "\nC:\\test\\a.mp3\n";
        for (char c : {'m', 'n'}) {
            const std::string head = "#EXTINF:1,";
            bytes += head + std::string(size / 2 - head.size() - location.size(), c) + location;
        }
        return bytes;
    };
    const std::string mb = MegabytesText(size);
    // The memory a line may take, in file sizes. A listed text is held by the reader, kept
    // by the list as UTF-16 (twice its size), and converted to UTF-16 once more on its way
    // there: 5 times the file under Wine 8, so at most 6. A comment line's name that is never
    // listed is only held by the reader, which may grow it by doubling: at most 2. Both plus
    // 64 MB for the open dialog's own modules.
    struct Case {
        std::string what;
        std::string bytes;
        size_t timesFile;
    };
    const Case cases[] = {
        // One location line with no line end: listed whole at the end of the file.
        {mb + " location line", repeat("C:\\test\\robust\\", "x", ".mp3"), 6},
        // One comment line with no line end: it names an entry that never comes.
        {mb + " comment line", repeat("#EXTINF:1,", "n", ""), 2},
        // Lines that end in LF alone: four locations of a quarter each, the last one cut off by
        // the end of the file; and two entries whose names take half each, both listed.
        {mb + " in four LF-ended locations", quarters(), 6},
        {mb + " in two LF-ended entries with long names", halves(), 6},
    };
    for (const Case& c : cases) {
        if (!Check(WriteBytes(path, c.bytes), c.what + ": written")) continue;
        // No line of these names a file but C:\test\a.mp3.
        const std::vector<Row> want = Expectation().Load(path, c.bytes, {"C:\\test\\a.mp3"});

        Target t;
        if (!t.Start()) return;
        const MemoryUse start = MemoryOf(t.process);
        ULONGLONG elapsed = 0;
        const bool opened = OpenAndWait(t, path, 120000, &elapsed);
        std::printf("     %s read in %llu ms\n", c.what.c_str(), elapsed);
        if (!Check(opened, c.what + ": opens through the dialog")) continue;
        // Measured before the rows are read back: reading them takes room in the program.
        CheckPeakMemory(t, c.what, start, c.timesFile * size + 64 * 1024 * 1024,
                        Format("%zu times the file and 64 MB", c.timesFile));
        CheckRows(t, c.what, want, size + 16);
        Check(t.Alive() && t.Responsive(10000), c.what + ": the program still answers");
        t.Close();
    }
    DeleteFileA(path.c_str());
}

}  // namespace

void HugeSelectionScenario() {
    BeginScenario("huge-selection");
    ManyEntries(20000, 15000);
}

void MillionEntriesScenario() {
    BeginScenario("million-entries");
    ManyEntries(1000000, 600000);
}

void HugeLineScenario() {
    BeginScenario("huge-line");
    HugeLines(5u * 1024 * 1024);
}

void HugeLine100Scenario() {
    BeginScenario("huge-line-100mb");
    HugeLines(100u * 1024 * 1024);
}

void MissingFolderScenario() {
    BeginScenario("missing-folder");
    // Thousands of entries in a folder that does not exist; what follows them is tested as
    // before, a file reached through ".." out of that folder included.
    std::string playlist;
    std::vector<Row> want;
    for (int i = 0; i < 3000; ++i) {
        const std::string l = Format("C:\\test\\robust\\nope\\deep\\%04d.mp3", i);
        playlist += l + "\r\n";
        want.push_back({"", l, 0});
    }
    for (const char* l : {"C:\\test\\a.mp3", "C:\\test\\robust\\nope\\..\\..\\b.mp3",
                          "C:\\test\\robust\\nope\\deep\\", "Q:\\nope\\a.mp3",
                          "C:\\test\\robust\\nope\\deep\\0001.mp3"}) {
        playlist += std::string(l) + "\r\n";
        want.push_back({"", l, 0});
    }
    want[3000].image = want[3001].image = 1;
    MakeDirectory(kDir);
    const std::string path = kDir + "\\nope.m3u";
    if (!Check(WriteBytes(path, playlist), "the playlist is written")) return;

    Target t;
    if (!t.Start()) return;
    ULONGLONG elapsed = 0;
    const bool opened = OpenAndWait(t, path, 10000, &elapsed);
    std::printf("     %zu entries listed in %llu ms\n", want.size(), elapsed);
    Check(opened, "the playlist opens within 10 s");
    CheckRows(t, "entries under a missing folder", want);
    t.Close();
}

void FolderTypedScenario() {
    BeginScenario("folder-typed");
    const std::string folder = kDir + "\\folder.m3u";
    MakeDirectory(kDir);
    MakeDirectory(folder);
    WriteBytes(folder + "\\inside.m3u", "#EXTINF:1,Inside\r\nC:\\test\\a.mp3\r\n");

    Target t;
    if (!t.Start()) return;
    const MemoryUse memory = MemoryOf(t.process);
    PostMessageA(t.main, WM_COMMAND, kOpenCommand, 0);
    HWND dlg = t.WaitOpenDialog();
    if (!Check(dlg != nullptr, "File > Open shows the dialog")) return;
    auto folderItems = [&] { return t.OpenDialogItemCount(dlg); };
    if (!Check(t.SubmitOpenDialog(dlg, folder), "the folder's name goes into the name box")) return;

    // Either the dialog goes into the folder and stays, or it hands the folder over and the
    // program cannot open it as a file.
    HWND box = nullptr;
    const bool inFolder = WaitUntil(
        [&] {
            box = t.WaitDialog("Error", 0);
            return box != nullptr || (IsWindow(dlg) && folderItems() == 1);
        },
        3000);
    if (box) {
        HWND text = GetDlgItem(box, 0xFFFF);
        Check(text && TextOf(text) == "Can't opened File!",
              "a folder handed over by the dialog gives \"Can't opened File!\"");
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        WaitUntil([&] { return !IsWindow(box); });
    } else {
        Check(inFolder, "the dialog goes into the typed folder (its one playlist shows)",
              Format("dialog %s, %d items", IsWindow(dlg) ? "open" : "gone", folderItems()));
        Check(t.RowCount() == 0, "nothing is listed meanwhile");
        // A name relative to the folder the dialog is in now.
        Check(IsWindow(dlg) && t.ConfirmOpenDialog(dlg, "inside.m3u") && t.RowCount() == 1 &&
                  t.GetRow(0).name == "Inside",
              "a playlist in that folder then opens by its bare name",
              Format("%d rows", t.RowCount()));
    }
    Check(t.Alive() && t.Responsive(), "the program is still running");
    CheckPeakMemory(t, "a folder typed", memory, kSmallInputMemory, kSmallInputWhy);
    t.Close();
}

}  // namespace e2e
