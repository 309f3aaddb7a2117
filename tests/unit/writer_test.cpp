/*
 * Tests how playlists are written: LocationToWrite chooses the text for one row's location from
 * the folder it was read from, the folder it is saved in and the format, and WriteLinePlaylist
 * writes whole M3U, M3U8 and PLS files. Every store is filled by Fill as if read from a UTF-8
 * playlist in C:\lists\, and the System fake stands in for path resolution and a Latin-1-only code
 * page. The last test reads each written file back through LoadPlaylist, wrapping the source in a
 * PlsReader for PLS, and checks that every row's name and resolved full path are unchanged.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/pls.h"
#include "core/playlist.h"
#include "core/playlist_writer.h"
#include "core/text.h"
#include "support/eager_runner.h"
#include "support/fakes.h"
#include "support/generators.h"
#include "support/memory_source.h"

namespace sonvista {
namespace {

// The system as a window whose current folder is the playlist's (C:\lists\ unless told): a
// path relative to its drive resolves there, and "." and ".." steps are taken. Its code page
// holds Latin-1 alone.
class System final : public SaveSystem {
  public:
    // The folder must end in a backslash, since FullPath joins it straight to the rest of a
    // drive-relative path: "C:a.mp3" becomes "C:\lists\a.mp3".
    explicit System(std::u16string folder = u"C:\\lists\\") : folder_(std::move(folder)) {}
    std::u16string FullPath(const std::u16string& location) override {
        std::u16string path = location;
        // A drive-relative path has a colon second and no backslash third, or is just "C:"; its
        // first two characters are swapped for the folder.
        if (path.size() >= 2 && path[1] == u':' && (path.size() == 2 || path[2] != u'\\'))
            path = folder_ + path.substr(2);
        // Share paths come back untouched, with no "." or ".." steps taken.
        if (path.starts_with(u"\\\\")) return path;
        std::vector<std::u16string> parts;
        std::size_t at = 0;
        // The `<=` also visits the text after the last backslash; empty parts from doubled or
        // trailing backslashes are dropped.
        while (at <= path.size()) {
            std::size_t end = path.find(u'\\', at);
            if (end == std::u16string::npos) end = path.size();
            const std::u16string part = path.substr(at, end - at);
            if (part == u"..") {
                // ".." never removes the first part, the drive, so "C:\lists\..\..\a.mp3" gives
                // "C:\a.mp3".
                if (parts.size() > 1) parts.pop_back();
            } else if (part != u"." && !part.empty()) {
                parts.push_back(part);
            }
            at = end + 1;
        }
        std::u16string full;
        for (const auto& part : parts)
            full += (full.empty() ? u"" : u"\\") + part;
        // A lone part is a drive root and keeps its backslash, so "C:\" and "C:\.." both give
        // "C:\".
        return parts.size() == 1 ? full + u"\\" : full;
    }
    // Checks every unit before writing any, so on failure `out` is unchanged; a surrogate is above
    // 0xFF, so any character beyond U+FFFF fails.
    bool AppendInCodePage(std::u16string_view text, std::string& out) override {
        for (const char16_t c : text)
            if (c > 0xFF) return false;
        for (const char16_t c : text)
            out += static_cast<char>(c);
        return true;
    }

  private:
    const std::u16string folder_;
};

// UTF-16 as UTF-8, for comparing and printing.
std::string Utf8(std::u16string_view text) {
    std::string out;
    AppendUtf8(text, out);
    return out;
}

// A store of the rows as an M3U8 playlist at C:\lists\a.m3u8 would give them.
void Fill(PlaylistStore& store, const std::vector<std::pair<std::string, std::string>>& rows) {
    // Begin and SetEncoding come before Append, so the byte strings given are taken as UTF-8 and
    // relative rows sit under C:\lists\.
    store.Begin(u"C:\\lists\\a.m3u8");
    store.SetEncoding(TextEncoding::Utf8);
    for (const auto& [name, location] : rows)
        ASSERT_TRUE(store.Append(name, location));
}

TEST(LocationToWrite, KeepsWhatStillHoldsAndPlacesTheRestRelativeOrFull) {
    const struct {
        const char* location;
        const char16_t* savedIn;
        SaveFormat format;
        const char16_t* written;
        // Null means the row keeps the location it was read with.
        const char16_t* relinkedTo = nullptr;
    } cases[] = {
        // The same folder: every location as it was read.
        {"a.mp3", u"C:\\lists\\", SaveFormat::M3u8, u"a.mp3"},
        {"sub/a%20b.mp3", u"c:\\LISTS\\", SaveFormat::M3u8, u"sub/a%20b.mp3"},
        {"file:///C:/x%20y.mp3", u"C:\\lists\\", SaveFormat::Pls, u"file:///C:/x%20y.mp3"},
        // Another folder: a relative location relative where it lies under it, else full.
        {"sub\\a.mp3", u"C:\\lists\\sub\\", SaveFormat::M3u8, u"a.mp3"},
        {"sub\\a.mp3", u"C:\\other\\", SaveFormat::M3u8, u"C:\\lists\\sub\\a.mp3"},
        {"..\\music\\a.mp3", u"C:\\", SaveFormat::M3u8, u"music\\a.mp3"},
        {"a.mp3", u"D:\\", SaveFormat::M3u, u"C:\\lists\\a.mp3"},
        {"\\music\\a.mp3", u"D:\\x\\", SaveFormat::Pls, u"C:\\music\\a.mp3"},
        // A folder whose name only starts the same is no parent.
        {"a.mp3", u"C:\\list\\", SaveFormat::M3u8, u"C:\\lists\\a.mp3"},
        // Full paths, shares, URIs and streams as they were read.
        {"C:\\music\\a.mp3", u"D:\\x\\", SaveFormat::M3u8, u"C:\\music\\a.mp3"},
        {"\\\\nas\\music\\a.mp3", u"D:\\x\\", SaveFormat::M3u8, u"\\\\nas\\music\\a.mp3"},
        {"http://radio.example/live", u"D:\\x\\", SaveFormat::M3u8, u"http://radio.example/live"},
        {"\\\\.\\COM1", u"D:\\x\\", SaveFormat::Wpl, u"\\\\.\\COM1"},
        // A relinked row: relative under the new folder, full elsewhere.
        {"gone\\a.mp3", u"C:\\new\\", SaveFormat::M3u8, u"sub\\a.mp3", u"C:\\new\\sub\\a.mp3"},
        {"gone\\a.mp3", u"C:\\lists\\", SaveFormat::M3u8, u"C:\\new\\sub\\a.mp3",
         u"C:\\new\\sub\\a.mp3"},
        // XSPF: a URI or a relative reference, percent-encoded as UTF-8.
        {"sub\\a b#1.mp3", u"C:\\lists\\", SaveFormat::Xspf, u"sub/a%20b%231.mp3"},
        {"C:\\m\xC3\xBAsica\\a.mp3", u"C:\\lists\\", SaveFormat::Xspf,
         u"file:///C:/m%C3%BAsica/a.mp3"},
        {"\\\\nas\\music\\a.mp3", u"C:\\lists\\", SaveFormat::Xspf, u"file://nas/music/a.mp3"},
        {"\\music\\a.mp3", u"C:\\lists\\", SaveFormat::Xspf, u"file:///C:/music/a.mp3"},
        {"file:///C:/x%20y.mp3", u"C:\\lists\\", SaveFormat::Xspf, u"file:///C:/x%20y.mp3"},
        {"a.mp3", u"D:\\", SaveFormat::Xspf, u"file:///C:/lists/a.mp3"},
        // WPL: a Windows path.
        {"file:///C:/x%20y.mp3", u"C:\\lists\\", SaveFormat::Wpl, u"C:\\x y.mp3"},
    };
    // The default folder is C:\lists\, the folder every case's row was read from.
    System system;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        PlaylistStore store;
        Fill(store, {{"", c.location}});
        if (c.relinkedTo) {
            // Moves row 0 to the new full path before the location is chosen.
            ASSERT_TRUE(store.Relink({{0, c.relinkedTo}}));
        }
        // The pair is the folder read from, then the folder saved in.
        EXPECT_EQ(Utf8(LocationToWrite(store, 0, {u"C:\\lists\\", c.savedIn}, c.format, system)),
                  Utf8(c.written));
    }
}

std::string Written(const PlaylistStore& store, SaveFormat format, std::u16string_view savedIn,
                    std::optional<SaveRefusal>* refusal = nullptr) {
    System system;
    // Each place maps to the same row, so rows are written in store order.
    const RowsToSave rows{store, store.Count(), [](std::size_t place) { return place; }};
    std::string out;
    // `out` holds whatever was written, refused or not; a refusal is handed back only when asked
    // for.
    const auto refused = WriteLinePlaylist(rows, {u"C:\\lists\\", savedIn}, format, system, out);
    if (refusal) *refusal = refused;
    return out;
}

TEST(WriteLinePlaylist, WritesM3uAndPlsLinesEndedByCrLf) {
    PlaylistStore store;
    Fill(store, {{"Caf\xC3\xA9 \xE2\x80\x94 One", "one.mp3"},
                 {"", "#two.mp3"},
                 {"Radio", "http://radio.example/live"}});
    // Only named rows get an #EXTINF line, with -1 as the length; "#two.mp3" gets ".\" in front so
    // it is not read back as a comment.
    EXPECT_EQ(Written(store, SaveFormat::M3u8, u"C:\\lists\\"),
              "#EXTM3U\r\n#EXTINF:-1,Caf\xC3\xA9 \xE2\x80\x94 One\r\none.mp3\r\n"
              ".\\#two.mp3\r\n#EXTINF:-1,Radio\r\nhttp://radio.example/live\r\n");
    // In PLS the "File2=" key already keeps "#two.mp3" from being a comment, so it is written as
    // it is; a Title line follows only named rows, and the count and version close the file.
    EXPECT_EQ(Written(store, SaveFormat::Pls, u"C:\\lists\\"),
              "[playlist]\r\nFile1=one.mp3\r\nTitle1=Caf\xC3\xA9 \xE2\x80\x94 One\r\n"
              "File2=#two.mp3\r\nFile3=http://radio.example/live\r\nTitle3=Radio\r\n"
              "NumberOfEntries=3\r\nVersion=2\r\n");
}

TEST(WriteLinePlaylist, RefusesARowTheCodePageCannotHold) {
    PlaylistStore store;
    Fill(store, {{"Caf\xC3\xA9", "caf\xC3\xA9.mp3"}, {"", "\xE6\x97\xA5\xE6\x9C\xAC.mp3"}});
    std::optional<SaveRefusal> refusal;
    Written(store, SaveFormat::M3u, u"C:\\lists\\", &refusal);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->why, SaveRefusal::Why::NoCodePageForm);
    // The second row's characters lie above U+00FF, so it is refused, and `place` is its position,
    // 1.
    EXPECT_EQ(refusal->place, 1u);
    // The first row alone fits, in Latin-1.
    PlaylistStore first;
    Fill(first, {{"Caf\xC3\xA9", "caf\xC3\xA9.mp3"}});
    EXPECT_EQ(Written(first, SaveFormat::M3u, u"C:\\lists\\", &refusal),
              "#EXTM3U\r\n#EXTINF:-1,Caf\xE9\r\ncaf\xE9.mp3\r\n");
    // A successful write also resets the refusal, since Written always assigns it.
    EXPECT_FALSE(refusal);
}

// What the line formats write reads back as the same rows, with the same full paths, from a
// file in another folder too.
TEST(WriteLinePlaylist, ReadsBackAsTheSameRows) {
    PlaylistStore store;
    Fill(store, {{"Caf\xC3\xA9", "caf\xC3\xA9.mp3"},
                 {"", "#x.mp3"},
                 {"With, comma", "sub\\a b.mp3"},
                 {"", "file:///C:/x%20y.mp3"},
                 {"Radio", "http://radio.example/live"},
                 {"", "\\\\nas\\music\\a.mp3"}});
    for (const SaveFormat format : {SaveFormat::M3u8, SaveFormat::Pls}) {
        // The same folder, a subfolder of it and another drive, so written locations come out
        // kept, relative and full.
        for (const std::u16string savedIn : {u"C:\\lists\\", u"C:\\lists\\sub\\", u"D:\\"}) {
            SCOPED_TRACE(Utf8(savedIn));
            const std::string text = Written(store, format, savedIn);
            // PLS output is saved under this .m3u8 name too, so the format is chosen by the reader
            // below, not by the name.
            const std::u16string path = savedIn + u"b.m3u8";
            support::MemorySource source(text);
            PlaylistStore back;
            PlaylistState state;
            TypeIconCache cache;
            support::Shell icons;
            support::NoFiles checker;
            support::EagerRunner runner;
            if (format == SaveFormat::Pls) {
                PlsReader reader(source, path);
                LoadPlaylist(reader, path, state, cache, back, checker, icons, runner);
            } else {
                LoadPlaylist(source, path, state, cache, back, checker, icons, runner);
            }
            ASSERT_EQ(back.Count(), store.Count());
            // Each file seen from its own folder, the current one while it is open.
            System before, after(savedIn);
            for (std::size_t row = 0; row < store.Count(); ++row) {
                std::u16string name, backName, location, backLocation;
                store.ShownName(row, name);
                back.ShownName(row, backName);
                EXPECT_EQ(Utf8(backName), Utf8(name));
                store.LocationText(row, location);
                back.LocationText(row, backLocation);
                // A stream has no path to resolve, so its text must match exactly; every other row
                // is compared as a full path, since its written form may be relative.
                if (back.Form(row) == LocationForm::Stream)
                    EXPECT_EQ(backLocation, location);
                else
                    EXPECT_EQ(Utf8(after.FullPath(backLocation)), Utf8(before.FullPath(location)))
                        << row;
            }
        }
    }
}

}  // namespace
}  // namespace sonvista
