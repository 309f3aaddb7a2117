// Playlists in the other formats people keep: PLS, WPL and XSPF, told apart by their first
// characters and listed and copied as M3U entries are; damaged and hostile XML.
#include "harness.h"
#include "scenarios.h"

namespace e2e {

namespace {

const std::string kDir = "C:\\test\\formats";

// The box a damaged playlist shows over its rows: its text, then closed with OK.
void CheckDamageBox(Target& t, const std::string& what, int entries) {
    HWND box = t.WaitDialog("Error");
    if (!Check(box != nullptr, what + ": a box captioned \"Error\" shows")) return;
    HWND text = GetDlgItem(box, 0xFFFF);
    const std::string want = Format(
        "This playlist is damaged after entry %d; the entries before it are listed.", entries);
    Check(text && TextOf(text) == want, what + ": it says " + Quote(want),
          text ? Quote(TextOf(text)) : "no text control");
    Check(GetWindow(box, GW_OWNER) == t.main, what + ": owned by the main window");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    Check(WaitUntil([&] { return !IsWindow(box); }) &&
              WaitUntil([&] { return IsWindowEnabled(t.main) != 0; }),
          what + ": OK closes it");
}

}  // namespace

void FormatsScenario() {
    BeginScenario("formats");
    CreateDirectoryA(kDir.c_str(), nullptr);  // C:\test is emptied before every run
    Check(WriteBytes(kDir + "\\a.mp3", "not really audio\r\n") &&
              WriteBytes(kDir + "\\b c.mp3", "not really audio\r\n") &&
              WriteBytes(kDir + "\\song.txt", "words\r\n"),
          "the files the playlists name");
    const std::wstring a = Widen(kDir + "\\a.mp3"), bc = Widen(kDir + "\\b c.mp3");

    struct Case {
        std::string file, bytes;
        std::vector<Row> rows;
        std::vector<std::wstring> copied;
    };
    // One program run: the type cache goes on from playlist to playlist (mp3 1, txt 2), and the
    // globe comes after the types met.
    const std::vector<Case> cases = {
        {"radio.pls",
         "[Playlist]\r\nNumberOfEntries=4\r\nFile2=C:\\test\\formats\\b c.mp3\r\nTitle2=Second\r\n"
         "file1=a.mp3\nTITLE1=First\rTitle3=Only a title\r\nFile10=http://radio.example/live\r\n"
         "Length1=-1\r\nVersion=2",
         {{"First", "C:a.mp3", 1},
          {"Second", "C:\\test\\formats\\b c.mp3", 1},
          {"", "http://radio.example/live", 2}},
         {a, bc}},
        {"mix.wpl",
         "<?wpl version=\"1.0\"?>\r\n<smil>\r\n<head><title>Mix</title></head>\r\n<body>\r\n"
         "<seq>\r\n<media src=\"song.txt\" trackTitle=\"Notes &amp; words\"/>\r\n"
         "<media src=\"C:\\test\\formats\\b c.mp3\" tid=\"{1}\"/>\r\n<media/>\r\n"
         "<media src=\"..\\formats\\gone.mp3\"/>\r\n</seq>\r\n</body>\r\n</smil>\r\n",
         {{"Notes & words", "C:song.txt", 2},
          {"", "C:\\test\\formats\\b c.mp3", 1},
          {"", "C:..\\formats\\gone.mp3", 0}},
         {Widen(kDir + "\\song.txt"), bc, Widen(kDir + "\\gone.mp3")}},
        {"vlc.xspf",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist xmlns=\"http://xspf.org/ns/0/\" "
         "xmlns:vlc=\"http://www.videolan.org/vlc/playlist/ns/0/\" version=\"1\">\n"
         "\t<title>Playlist</title>\n\t<trackList>\n"
         "\t\t<track>\n\t\t\t<location>file:///C:/test/formats/b%20c.mp3</location>\n"
         "\t\t\t<title>B &amp; C</title>\n\t\t\t<extension "
         "application=\"http://www.videolan.org/vlc/playlist/0\"><vlc:id>0</vlc:id>"
         "</extension>\n\t\t</track>\n"
         "\t\t<track><location>b%20c.mp3</location></track>\n"
         "\t\t<track><title>Radio</title><location>http://radio.example/live</location>"
         "</track>\n\t</trackList>\n</playlist>\n",
         {{"B & C", "C:\\test\\formats\\b c.mp3", 1},
          {"", "C:b c.mp3", 1},
          {"Radio", "http://radio.example/live", 3}},
         {bc, bc}},
    };

    Target t;
    if (!t.Start()) return;
    for (const Case& c : cases) {
        const std::string path = kDir + "\\" + c.file;
        if (!Check(WriteBytes(path, c.bytes), "fixture " + c.file)) continue;
        if (!Check(t.OpenPlaylist(path), c.file + ": opens through the dialog")) continue;
        CheckRows(t, c.file, c.rows);
        if (t.RowCount() != static_cast<int>(c.rows.size())) continue;
        Click(t.RowPoint(0));
        Chord({VK_CONTROL, 'A'});
        WaitUntil([&] { return t.SelectedCount() == t.RowCount(); }, 2000);
        ClipboardClear();
        Chord({VK_CONTROL, 'C'});
        CheckDrop(c.file + ": every row copied", c.copied);
    }

    // Cut off in its third track: the two before it are listed, then the box says so.
    const std::string cut = kDir + "\\cut.xspf";
    WriteBytes(cut, cases[2].bytes.substr(0, cases[2].bytes.find("Radio")));
    if (Check(t.OpenPlaylist(cut), "cut.xspf: opens through the dialog")) {
        CheckDamageBox(t, "cut.xspf", 2);
        CheckRows(t, "cut.xspf", {cases[2].rows[0], cases[2].rows[1]});
    }
    t.Close();
}

void HostileXmlScenario() {
    BeginScenario("hostile-xml");
    CreateDirectoryA(kDir.c_str(), nullptr);
    WriteBytes(kDir + "\\a.mp3", "not really audio\r\n");
    const std::string xspf =
        "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList>"
        "<track><location>a.mp3</location></track>";
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE playlist [\n<!ENTITY l0 \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        laughs += Format("<!ENTITY l%d \"", i);
        for (int j = 0; j < 10; ++j)
            laughs += Format("&l%d;", i - 1);
        laughs += "\">\n";
    }
    laughs += "]>\n" + xspf + "<track><title>&l9;</title><location>b.mp3</location></track>" +
              "</trackList></playlist>";
    std::string deep = xspf;
    for (int i = 0; i < 1000000; ++i)
        deep += "<a>";

    struct Case {
        std::string file, bytes;
        int rows;
        int damagedAfter;  // -1: not damaged
    };
    const std::vector<Case> cases = {
        {"deep.xspf", deep, 1, 1},
        {"attribute.wpl",
         "<smil><body><seq><media src=\"a.mp3\" junk=\"" + std::string(10 << 20, 'x') +
             "\"/><media src=\"a.mp3\"/></seq></body></smil>",
         2, -1},
        {"laughs.xspf", laughs, 0, 0},
        {"cut.wpl", "<smil><body><seq><media src=\"a.mp3\"/><media src=\"a.mp3\"/><media src=\"a",
         2, 2},
    };

    Target t;
    if (!t.Start()) return;
    const MemoryUse memory = MemoryOf(t.process);
    for (const Case& c : cases) {
        const std::string path = kDir + "\\" + c.file;
        if (!Check(WriteBytes(path, c.bytes), "fixture " + c.file)) continue;
        if (!Check(t.OpenPlaylist(path), c.file + ": opens through the dialog")) continue;
        if (c.damagedAfter >= 0) {
            CheckDamageBox(t, c.file, c.damagedAfter);
        } else {
            Check(t.WaitDialog("Error", 500) == nullptr, c.file + ": no box");
        }
        Check(t.Responsive() && t.RowCount() == c.rows,
              Format("%s: %d rows", c.file.c_str(), c.rows), Format("%d rows", t.RowCount()));
    }
    // XmlLite holds the 10 MB attribute as it reads it, in UTF-16.
    CheckPeakMemory(t, "hostile XML", memory, kSmallInputMemory + 4 * (10 << 20),
                    "the open dialog and a few copies of the 10 MB attribute");
    t.Close();
}

}  // namespace e2e
