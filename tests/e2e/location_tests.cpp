// The forms a location comes in, as players and playlist tools write them: LF line ends,
// `file:` URIs and percent escapes, stream URLs, other machines' paths (looked for only from a
// playlist that came from the network itself, a network drive or a `\\server\share` path) and
// devices. And the current folder the open dialog leaves: driveless locations are found beside
// the playlist whatever folder the dialog was in.
#include "harness.h"
#include "scenarios.h"

#include <winioctl.h>

#include <cstddef>

namespace e2e {

namespace {

const std::string kForms = "C:\\test\\forms";

// The pixels of the globe (res/globe.bmp) a row's icon shows: its ocean blue, exactly.
int GlobePixels(Target& t, int row) {
    t.MakeForeground();
    SendMessageA(t.list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    Settle(300);
    return CountPixels(t.RowRect(row, LVIR_ICON),
                       [](int red, int g, int b) { return red == 40 && g == 110 && b == 230; });
}

// A playlist, the rows it must give, a row that must show the globe (or -1), and the file
// list Control+A, Control+C must give then (none: not copied).
struct FormCase {
    std::string path;
    std::string bytes;
    std::vector<Row> rows;
    int globeRow;
    std::vector<std::wstring> copied;
};

// Writes and opens each case through the dialog in one program run and checks its rows and
// the globe's picture, then copies them all where the case says what the copy gives.
void CheckForms(Target& t, const std::vector<FormCase>& cases) {
    for (const FormCase& c : cases) {
        if (!Check(WriteBytes(c.path, c.bytes), "fixture " + c.path)) continue;
        if (!Check(t.OpenPlaylist(c.path), c.path + ": opens through the dialog")) continue;
        CheckRows(t, c.path, c.rows);
        if (t.RowCount() != static_cast<int>(c.rows.size())) continue;
        if (c.globeRow >= 0) {
            const int globe = GlobePixels(t, c.globeRow);
            Check(globe >= 20,
                  Format("%s: row %d shows the globe's picture", c.path.c_str(), c.globeRow),
                  Format("%d of its pixels", globe));
        }
        if (c.copied.empty()) continue;
        Click(t.RowPoint(0));
        Chord({VK_CONTROL, 'A'});
        WaitUntil([&] { return t.SelectedCount() == t.RowCount(); }, 2000);
        ClipboardClear();
        Chord({VK_CONTROL, 'C'});
        CheckDrop(c.path + ": every row copied", c.copied);
    }
}

// ---- A network drive and a server's share, in Wine ----------------------------------------

// What Wine's mount manager takes to define a drive (IOCTL_MOUNTMGR_DEFINE_UNIX_DRIVE, a Wine
// extension that winecfg uses), as Wine 8 lays it out: the drive's letter, its type and the
// Unix folder it stands for. It links the letter in the prefix's dosdevices and records the
// type under HKLM\Software\Wine\Drives ("r:" = "network" for DRIVE_REMOTE), and answers
// GetDriveTypeW with that type at once. (The registry value alone counts only from the next
// start of the Wine session.) DRIVE_NO_ROOT_DIR takes the drive away, link and value both.
struct UnixDrive {
    ULONG size;
    ULONG type;
    ULONG fsType;
    DWORD serial;
    ULONGLONG unixDevice;
    WCHAR letter;
    USHORT mountPointOffset;
    USHORT deviceOffset;
    USHORT labelOffset;
};
static_assert(offsetof(UnixDrive, letter) == 24 && sizeof(UnixDrive) == 32);
constexpr DWORD kDefineUnixDrive =
    CTL_CODE(static_cast<DWORD>('m'), 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

bool DefineDrive(wchar_t letter, UINT type, const std::string& unixFolder) {
    std::string request(sizeof(UnixDrive), '\0');
    UnixDrive drive{};
    drive.type = type;
    drive.letter = letter;
    if (!unixFolder.empty()) {
        drive.mountPointOffset = static_cast<USHORT>(request.size());
        request += unixFolder + '\0';
    }
    drive.size = static_cast<ULONG>(request.size());
    request.replace(0, sizeof drive, reinterpret_cast<const char*>(&drive), sizeof drive);
    // The mount manager's service may still be starting with the session.
    HANDLE manager = INVALID_HANDLE_VALUE;
    WaitUntil(
        [&] {
            manager =
                CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
            return manager != INVALID_HANDLE_VALUE;
        },
        10000, 200);
    if (manager == INVALID_HANDLE_VALUE) return false;
    DWORD returned = 0;
    const bool ok =
        DeviceIoControl(manager, kDefineUnixDrive, request.data(),
                        static_cast<DWORD>(request.size()), nullptr, 0, &returned, nullptr) != 0;
    CloseHandle(manager);
    return ok;
}

// The drive's value under HKLM\Software\Wine\Drives, or "" without one.
std::string WineDriveValue(char letter) {
    char data[64] = {};
    DWORD size = sizeof data - 1;
    const char name[] = {static_cast<char>(letter | 0x20), ':', '\0'};
    if (RegGetValueA(HKEY_LOCAL_MACHINE, "Software\\Wine\\Drives", name, RRF_RT_REG_SZ, nullptr,
                     data, &size) != ERROR_SUCCESS)
        return "";
    return data;
}

// Drive R: (kept free in the test prefix) made a network drive for C:\test\netdrive, and the
// share \\sonvista-e2e\music made C:\test\net through Wine's dosdevices\unc; both taken away
// again when this goes out of scope, and first, in case a broken run left them.
class NetworkPlaces {
  public:
    static constexpr char kDrive = 'R';
    NetworkPlaces() : prefix_(Env("WINEPREFIX")) {
        Remove();
        CreateDirectoryA("C:\\test\\net", nullptr);
        CreateDirectoryA("C:\\test\\netdrive", nullptr);
        drive_ = !prefix_.empty() &&
                 DefineDrive(kDrive, DRIVE_REMOTE, prefix_ + "/drive_c/test/netdrive");
        share_ = !prefix_.empty() &&
                 Shell("mkdir -p " + Quoted(Unc()) + " && ln -s " +
                       Quoted(prefix_ + "/drive_c/test/net") + " " + Quoted(Unc() + "/music")) == 0;
    }
    ~NetworkPlaces() { Remove(); }
    NetworkPlaces(const NetworkPlaces&) = delete;
    NetworkPlaces& operator=(const NetworkPlaces&) = delete;

    bool Ready() const { return drive_ && share_; }
    // Taken away again: no drive, no registry value, no share.
    bool Gone() {
        Remove();
        return GetDriveTypeA(Root().c_str()) == DRIVE_NO_ROOT_DIR &&
               WineDriveValue(kDrive).empty() &&
               GetFileAttributesA("\\\\sonvista-e2e\\music") == INVALID_FILE_ATTRIBUTES;
    }
    static std::string Root() { return std::string(1, kDrive) + ":\\"; }

  private:
    std::string Unc() const { return prefix_ + "/dosdevices/unc/sonvista-e2e"; }
    static std::string Quoted(const std::string& path) { return "'" + path + "'"; }
    void Remove() {
        if (GetLogicalDrives() & (1u << (kDrive - 'A'))) DefineDrive(kDrive, DRIVE_NO_ROOT_DIR, "");
        if (!prefix_.empty()) {
            Shell("rm -f " + Quoted(Unc() + "/music") + "; rmdir " + Quoted(Unc()) + " " +
                  Quoted(prefix_ + "/dosdevices/unc") + " 2>/dev/null; true");
        }
    }

    std::string prefix_;
    bool drive_ = false;
    bool share_ = false;
};

}  // namespace

void LocationsScenario() {
    BeginScenario("locations");
    bool made = CreateDirectoryA(kForms.c_str(), nullptr) &&
                CreateDirectoryA((kForms + "\\sub dir").c_str(), nullptr);
    for (const std::string f : {"a b.mp3", "sub dir\\c.ogg", "50%20off.mp3"})
        made = WriteBytes(kForms + "\\" + f, "not really audio\r\n") && made;
    made = WriteBytes(L"C:\\test\\forms\\caf\u00E9.mp3", "not really audio\r\n") && made;
    if (!Check(made, "files in " + kForms)) return;
    NetworkPlaces places;
    if (!Check(places.Ready(), "R: is a network drive and \\\\sonvista-e2e\\music a share")) return;
    Check(GetDriveTypeA(NetworkPlaces::Root().c_str()) == DRIVE_REMOTE &&
              WineDriveValue(NetworkPlaces::kDrive) == "network",
          "GetDriveTypeW reports R: remote; HKLM\\Software\\Wine\\Drives has r: = network",
          Format("type %u, value %s", GetDriveTypeA(NetworkPlaces::Root().c_str()),
                 Quote(WineDriveValue(NetworkPlaces::kDrive)).c_str()));
    Check(WriteBytes("C:\\test\\net\\a.mp3", "not really audio\r\n") &&
              GetFileAttributesA("\\\\sonvista-e2e\\music\\a.mp3") != INVALID_FILE_ATTRIBUTES,
          "\\\\sonvista-e2e\\music\\a.mp3 exists");

    // Paths of another machine and devices. From a playlist on a local disk none of them is
    // looked for, not even the share's a.mp3 that exists; from a network drive or a share the
    // machine's paths are, the devices never. "\\?\C:\..." is this machine's.
    const std::string network =
        "\\\\sonvista-e2e\\music\\a.mp3\r\n"
        "//sonvista-e2e/music/a.mp3\r\n"
        "\\\\?\\UNC\\sonvista-e2e\\music\\a.mp3\r\n"
        "\\\\sonvista-e2e\\music\\gone.mp3\r\n"
        "\\\\.\\COM1\r\n"
        "\\\\?\\GLOBALROOT\\Device\\Null\r\n"
        "\\\\?\\C:\\test\\a.mp3\r\n";
    // Rows of the share tested show the mp3 type's icon (image 1) or, gone, the placeholder.
    auto networkRows = [](bool tested, int globe) {
        const int share = tested ? 1 : globe;
        return std::vector<Row>{{"", "\\\\sonvista-e2e\\music\\a.mp3", share},
                                {"", "//sonvista-e2e/music/a.mp3", share},
                                {"", "\\\\?\\UNC\\sonvista-e2e\\music\\a.mp3", share},
                                {"", "\\\\sonvista-e2e\\music\\gone.mp3", tested ? 0 : globe},
                                {"", "\\\\.\\COM1", globe},
                                {"", "\\\\?\\GLOBALROOT\\Device\\Null", globe},
                                {"", "\\\\?\\C:\\test\\a.mp3", 1}};
    };
    // Devices stay out of the file list; the rest go in as listed, with backslashes.
    const std::vector<std::wstring> networkCopied = {
        L"\\\\sonvista-e2e\\music\\a.mp3", L"\\\\sonvista-e2e\\music\\a.mp3",
        L"\\\\?\\UNC\\sonvista-e2e\\music\\a.mp3", L"\\\\sonvista-e2e\\music\\gone.mp3",
        L"\\\\?\\C:\\test\\a.mp3"};
    // One program run: the type icons go in as met (mp3 1, txt 2, ogg 3), each before the globe
    // of the rows not looked for, which is always the last image.
    const int globe = 4;
    const std::vector<FormCase> cases = {
        // Streams alone, before any type: the globe is image 1.
        {kForms + "\\radio.m3u",
         "#EXTM3U\r\n#EXTINF:-1,Radio\r\nhttp://radio.example:8000/live\r\n",
         {{"Radio", "http://radio.example:8000/live", 1}},
         0,
         {}},
        // Lines ended by LF alone; blank lines are no entries, the name waits for the next.
        {kForms + "\\lf.m3u",
         "#EXTM3U\n#EXTINF:1,One\nC:\\test\\a.mp3\n\n \t\n#EXTINF:2,Two\n\nC:\\test\\song.txt\n",
         {{"One", "C:\\test\\a.mp3", 1}, {"Two", "C:\\test\\song.txt", 2}},
         -1,
         {L"C:\\test\\a.mp3", L"C:\\test\\song.txt"}},
        // As a player writes it: `file:` URIs (any case, `localhost`, no drive, UTF-8 escapes)
        // list the path they name; a relative line with escapes names a file only decoded
        // and takes that form; a file really named with an escape keeps its name. Driveless
        // lines are found beside the playlist and copied as full paths.
        {kForms + "\\vlc.m3u",
         "#EXTM3U\n"
         "#EXTINF:215,Spaced\nfile:///C:/test/forms/a%20b.mp3\n"
         "#EXTINF:100,Relative\nsub%20dir/c.ogg\n"
         "#EXTINF:1,Host\nFILE://localhost/C:/test/forms/sub%20dir/c.ogg\n"
         "#EXTINF:1,No drive\nfile:///test/forms/a%20b.mp3\n"
         "#EXTINF:1,Literal\n50%20off.mp3\n"
         "#EXTINF:1,Missing\nfile:///C:/test/forms/gone%20away.mp3\n"
         "#EXTINF:1,UTF-8\nfile:///C:/test/forms/caf%C3%A9.mp3\n",
         {{"Spaced", "C:\\test\\forms\\a b.mp3", 1},
          {"Relative", "C:sub dir/c.ogg", 3},
          {"Host", "C:\\test\\forms\\sub dir\\c.ogg", 3},
          {"No drive", "C:\\test\\forms\\a b.mp3", 1},
          {"Literal", "C:50%20off.mp3", 1},
          {"Missing", "C:\\test\\forms\\gone away.mp3", 0},
          {"UTF-8", "C:\\test\\forms\\caf\xE9.mp3", 1}},
         -1,
         {L"C:\\test\\forms\\a b.mp3", L"C:\\test\\forms\\sub dir\\c.ogg",
          L"C:\\test\\forms\\sub dir\\c.ogg", L"C:\\test\\forms\\a b.mp3",
          L"C:\\test\\forms\\50%20off.mp3", L"C:\\test\\forms\\gone away.mp3",
          L"C:\\test\\forms\\caf\u00E9.mp3"}},
        // Streams of any scheme: listed as written, never looked for, left out of the copy.
        // The globe is image 4 now, here and below.
        {kForms + "\\streams.m3u",
         "#EXTINF:-1,Radio\r\nhttp://radio.example:8000/live.mp3\r\n"
         "#EXTINF:1,File\r\nC:\\test\\a.mp3\r\n"
         "rtsp://cam.example/stream\r\nx-my+scheme.2://host/a.mp3\r\nHTTPS://EXAMPLE.COM/A.MP3\r\n",
         {{"Radio", "http://radio.example:8000/live.mp3", globe},
          {"File", "C:\\test\\a.mp3", 1},
          {"", "rtsp://cam.example/stream", globe},
          {"", "x-my+scheme.2://host/a.mp3", globe},
          {"", "HTTPS://EXAMPLE.COM/A.MP3", globe}},
         0,
         {L"C:\\test\\a.mp3"}},
        {kForms + "\\net.m3u", network, networkRows(false, globe), 0, networkCopied},
        {NetworkPlaces::Root() + "net.m3u", network, networkRows(true, globe), 4, networkCopied},
    };
    {
        Target t;
        if (t.Start()) CheckForms(t, cases);
    }

    // A playlist on the share itself, named on the command line (Wine's open dialog takes a
    // typed \\server\share path for a folder of the current drive). Only mp3 is met in this
    // run: the globe is image 2.
    const std::wstring onShare = L"\\\\sonvista-e2e\\music\\net.m3u";
    if (Check(WriteBytes(onShare, network), "net.m3u written on the share")) {
        Target t;
        if (t.Start(onShare) && Check(WaitUntil([&] { return t.RowCount() == 7; }),
                                      "the share's playlist is listed from the command line",
                                      Format("%d rows", t.RowCount()))) {
            CheckRows(t, "\\\\sonvista-e2e\\music\\net.m3u", networkRows(true, 2));
            Check(GlobePixels(t, 4) >= 20, "its device row shows the globe's picture");
        }
    }
    Check(places.Gone(), "R: and the share are taken away again, r: out of the registry");
}

void CurrentFolderScenario() {
    BeginScenario("current-folder");
    // Driveless locations are looked for from the current folder, which the open command makes
    // the playlist's own, whatever folder its dialog was in when a full path was typed into
    // it. B's entries are found only from B: A and C are elsewhere in the tree.
    const std::string root = "C:\\test\\cwd";
    const std::string a = root + "\\A", b = root + "\\deep\\B", c = root + "\\C";
    bool made = true;
    for (const std::string& d : {root, root + "\\deep", a, b, b + "\\media", root + "\\deep\\x", c})
        made = CreateDirectoryA(d.c_str(), nullptr) && made;
    const std::string audio = "not really audio\r\n";
    made = WriteBytes(a + "\\here.mp3", audio) && WriteBytes(a + "\\a.m3u", "here.mp3\r\n") &&
           WriteBytes(b + "\\media\\a.mp3", audio) &&
           WriteBytes(root + "\\deep\\x\\b.mp3", audio) &&
           WriteBytes(b + "\\rel.m3u", "media\\a.mp3\r\n..\\x\\b.mp3\r\n") &&
           WriteBytes(c + "\\c.m3u", "") && made;
    if (!Check(made, "playlists in " + a + ", " + b + " and " + c)) return;

    Target t;
    if (!t.Start()) return;
    // A: the dialog goes into its folder and the playlist is picked there.
    if (!Check(t.OpenPlaylistIn(a, "a.m3u"), "a.m3u opened from inside A in the dialog")) return;
    CheckRows(t, "a.m3u", {{"", "C:here.mp3", 1}});

    auto checkB = [&](const std::string& what) {
        CheckRows(t, what, {{"", "C:media\\a.mp3", 1}, {"", "C:..\\x\\b.mp3", 1}});
        if (t.RowCount() != 2) return;
        Click(t.RowPoint(0));
        Chord({VK_CONTROL, 'A'});
        WaitUntil([&] { return t.SelectedCount() == 2; }, 2000);
        ClipboardClear();
        Chord({VK_CONTROL, 'C'});
        CheckDrop(what, {Widen(b + "\\media\\a.mp3"), Widen(root + "\\deep\\x\\b.mp3")});
    };
    // B's full path typed while the dialog still shows A, where it was left.
    const std::string rel = b + "\\rel.m3u";
    Check(t.OpenPlaylist(rel), "B's playlist typed as a full path while the dialog shows A");
    checkB("B's playlist after the dialog showed A");
    // The same after the dialog went into C.
    Check(t.OpenPlaylistIn(c, rel), "B's playlist typed as a full path while the dialog shows C");
    checkB("B's playlist after the dialog showed C");
    t.Close();
}

}  // namespace e2e
