// Names beyond the ANSI code page: UTF-8 playlists with and without a byte-order mark, named
// .m3u and .m3u8, UTF-16 playlists of either byte order, a playlist whose own path is CJK,
// and Shift-JIS under the Japanese code page. Every entry names a real file: it must be found
// with its type's icon, read back exactly in UTF-16, and copied as that very file.
#include "harness.h"
#include "scenarios.h"

namespace e2e {

namespace {

struct WideRow {
    std::wstring name;
    std::wstring location;
    int image;
};

std::string RowText(const WideRow& r) {
    return Format("[%s | %s | %d]", Escape(r.name).c_str(), Escape(r.location).c_str(), r.image);
}

std::string Utf8(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::string Utf16(const std::wstring& text, bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const wchar_t u : text) {
        const char low = static_cast<char>(u & 0xFF);
        const char high = static_cast<char>(u >> 8);
        out += little ? std::string{low, high} : std::string{high, low};
    }
    return out;
}

// The rows the list shows, in UTF-16 and with their images, against the expected ones; then
// every row selected and copied, and the file list must name exactly the expected files, each
// of them there on disk.
void CheckListedAndCopied(Target& t, const std::string& what, const std::vector<WideRow>& want) {
    std::string all;
    bool same = t.RowCount() == static_cast<int>(want.size());
    for (int i = 0; i < t.RowCount(); ++i) {
        WideRow got{t.CellText(i, 0), t.CellText(i, 1), t.GetRow(i).image};
        all += RowText(got) + " ";
        same = same && static_cast<size_t>(i) < want.size() && got.name == want[i].name &&
               got.location == want[i].location && got.image == want[i].image;
    }
    if (!Check(same, what + ": every name, location and image read back in UTF-16", all)) return;

    Click(t.RowPoint(0));
    Chord({VK_CONTROL, 'A'});
    Check(WaitUntil([&] { return t.SelectedCount() == t.RowCount(); }, 3000),
          what + ": Control+A selects every row");
    ClipboardClear();
    Chord({VK_CONTROL, 'C'});
    std::vector<std::wstring> paths;
    for (const WideRow& r : want)
        paths.push_back(r.location);
    CheckDrop(what + ": Control+C", paths);
    bool there = true;
    for (const std::wstring& p : ReadDrop().files)
        there = there && GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES;
    Check(there, what + ": every copied file is there");
}

}  // namespace

void UnicodeScenario() {
    BeginScenario("unicode");
    const std::wstring dir = L"C:\\test\\uni";
    // Accented Latin, Cyrillic, CJK, a character beyond the BMP, and a type of its own whose
    // extension is Cyrillic.
    const std::wstring cafe = dir + L"\\Caf\u00E9 cr\u00E8me.mp3";
    const std::wstring privet = dir + L"\\\u041F\u0440\u0438\u0432\u0435\u0442.mp3";
    const std::wstring tokyo = dir + L"\\\u6771\u4EAC.mp3";
    const std::wstring note = dir + L"\\\U0001F3B5 song.mp3";
    const std::wstring kino = dir + L"\\\u041A\u0438\u043D\u043E.\u0442\u0435\u0441\u0442";
    const std::wstring cjkDir = dir + L"\\\u6771\u4EAC\u90FD";
    bool made = CreateDirectoryW(dir.c_str(), nullptr) && CreateDirectoryW(cjkDir.c_str(), nullptr);
    for (const std::wstring& f : {cafe, privet, tokyo, note, kino})
        made = WriteBytes(f, "not really audio\r\n") && made;
    if (!Check(made, "files whose names are beyond the code page exist")) return;

    // The third location has no drive: it gets the playlist's, "C:".
    const std::wstring text = L"#EXTM3U\r\n#EXTINF:1,Caf\u00E9\r\n" + cafe +
                              L"\r\n#EXTINF:2,\u041F\u0440\u0438\u0432\u0435\u0442\r\n" + privet +
                              L"\r\n#EXTINF:3,\u6771\u4EAC\r\n" + tokyo.substr(2) +
                              L"\r\n#EXTINF:4,\U0001F3B5\r\n" + note +
                              L"\r\n#EXTINF:5,\u041A\u0438\u043D\u043E\r\n" + kino + L"\r\n";
    const std::vector<WideRow> rows = {{L"Caf\u00E9", cafe, 1},
                                       {L"\u041F\u0440\u0438\u0432\u0435\u0442", privet, 1},
                                       {L"\u6771\u4EAC", tokyo, 1},
                                       {L"\U0001F3B5", note, 1},
                                       {L"\u041A\u0438\u043D\u043E", kino, 2}};
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        std::wstring file;
        std::string bytes;
    } cases[] = {
        {dir + L"\\utf8.m3u", Utf8(text)},
        {dir + L"\\utf8-bom.m3u", bom + Utf8(text)},
        {dir + L"\\utf8.m3u8", Utf8(text)},
        {dir + L"\\utf8-bom.M3U8", bom + Utf8(text)},
        {dir + L"\\utf16le.m3u", Utf16(text, true)},
        {dir + L"\\utf16be.m3u", Utf16(text, false)},
        // The playlist's own path is CJK: only a wide dialog and a wide open reach it.
        {cjkDir + L"\\\u30EA\u30B9\u30C8.m3u8", Utf8(text)},
    };

    Target t;
    if (!t.Start()) return;
    for (const auto& c : cases) {
        const std::string what = Escape(c.file.substr(dir.size() + 1));
        if (!Check(WriteBytes(c.file, c.bytes), what + ": written")) continue;
        if (!Check(t.OpenPlaylist(c.file), what + ": opens through the dialog")) continue;
        CheckListedAndCopied(t, what, rows);
    }
    t.Close();
}

void ShiftJisScenario() {
    BeginScenario("shift-jis");
    if (!Check(GetACP() == 932, "the ANSI code page is 932", Format("%u", GetACP()))) return;
    // 表示 (95 5C 8E A6) and ソフト (83 5C 83 74 83 67): a backslash's byte inside a character.
    const std::wstring dir = L"C:\\test\\sjis";
    const std::wstring hyouji = dir + L"\\\u8868\u793A.mp3";
    const std::wstring sofuto = dir + L"\\\u30BD\u30D5\u30C8\\\u540D\u524D.mp3";
    bool made = CreateDirectoryW(dir.c_str(), nullptr) &&
                CreateDirectoryW((dir + L"\\\u30BD\u30D5\u30C8").c_str(), nullptr);
    made = WriteBytes(hyouji, "x") && WriteBytes(sofuto, "x") && made;
    if (!Check(made, "files with Japanese names exist")) return;
    const std::string path = "C:\\test\\sjis\\list.m3u";
    // Names 名前 (96 BC 91 4F) and ソフト.
    WriteBytes(path,
               "#EXTINF:1,\x96\xBC\x91\x4F\r\nC:\\test\\sjis\\\x95\x5C\x8E\xA6.mp3\r\n"
               "#EXTINF:2,\x83\x5C\x83\x74\x83\x67\r\n"
               "\\test\\sjis\\\x83\x5C\x83\x74\x83\x67\\\x96\xBC\x91\x4F.mp3\r\n");
    Target t;
    if (!t.Start()) return;
    if (!Check(t.OpenPlaylist(path), "the Shift-JIS playlist opens")) return;
    CheckListedAndCopied(t, "list.m3u",
                         {{L"\u540D\u524D", hyouji, 1}, {L"\u30BD\u30D5\u30C8", sofuto, 1}});
    t.Close();
}

}  // namespace e2e
