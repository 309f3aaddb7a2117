// Saving a playlist: each format read back as the same rows, and a save that fails leaving the
// old file as it was and no temporary file behind.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/playlist.h"
#include "platform/full_path.h"
#include "platform/playlist_file.h"
#include "platform/playlist_save.h"
#include "platform/xml_playlist.h"
#include "support/eager_runner.h"
#include "support/fakes.h"
#include "temp_folder.h"

namespace sonvista::win {
namespace {

std::string Utf8(std::u16string_view text) {
    std::string out;
    AppendUtf8(text, out);
    return out;
}

std::string Contents(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::u16string U16(const std::wstring& text) {
    return {text.begin(), text.end()};
}

// Reads the playlist at `path` as the window does, into `store`, with `path`'s folder current.
void Load(const std::wstring& path, PlaylistStore& store) {
    std::size_t folderLength = 0;
    const std::wstring full = FullPathOf(path, folderLength);
    SetCurrentDirectoryW(full.substr(0, folderLength).c_str());
    PlaylistFile file = PlaylistFile::Open(full);
    ASSERT_TRUE(file);
    HeadSource head(file);
    const std::u16string wide = U16(full);
    const std::unique_ptr<EntryReader> reader = EntryReaderFor(head, wide);
    PlaylistState state;
    TypeIconCache cache;
    support::Shell icons;
    support::NoFiles checker;
    support::EagerRunner runner;
    LoadPlaylist(*reader, wide, state, cache, store, checker, icons, runner);
}

// Every format gives back the rows' names and the files their locations name, saved beside
// the playlist and in a folder below it.
TEST(SavePlaylist, EveryFormatReadsBackAsTheSameRows) {
    test::TempFolder folder("save");
    const std::wstring root = test::TempFolder::Wide(folder.Path()) + L"\\";
    CreateDirectoryW((root + L"sub").c_str(), nullptr);
    const std::wstring source = root + L"list.m3u8";
    {
        std::ofstream out(source.c_str(), std::ios::binary);
        out << "#EXTM3U\r\n#EXTINF:-1,Caf\xC3\xA9 & \"quotes\" <b>\r\nsub\\caf\xC3\xA9 #1.mp3\r\n"
               "#EXTINF:-1,\xE6\x97\xA5\xE6\x9C\xAC\r\n\xE6\x97\xA5\xE6\x9C\xAC.ogg\r\n"
               "C:\\Music\\a b.flac\r\nfile:///C:/Music/x%20y.mp3\r\n"
               "#EXTINF:-1,Radio\r\nhttp://radio.example/live?x=1&y=2\r\n";
    }
    PlaylistStore store;
    Load(source, store);
    ASSERT_EQ(store.Count(), 5u);
    std::vector<std::u16string> names, files;
    for (std::size_t row = 0; row < store.Count(); ++row) {
        std::u16string name, location, full;
        store.ShownName(row, name);
        store.LocationText(row, location);
        if (store.Form(row) != LocationForm::Stream) FullPathName(location.c_str(), full);
        names.push_back(name);
        files.push_back(store.Form(row) == LocationForm::Stream ? location : full);
    }

    const struct {
        SaveFormat format;
        const wchar_t* name;
    } formats[] = {
        {SaveFormat::M3u8, L"saved.m3u8"},
        {SaveFormat::Pls, L"saved.pls"},
        {SaveFormat::Xspf, L"saved.xspf"},
        {SaveFormat::Wpl, L"saved.wpl"},
    };
    for (const std::wstring& in : {root, root + L"sub\\"}) {
        for (const auto& f : formats) {
            const std::wstring path = in + f.name;
            SCOPED_TRACE(Utf8(U16(path)));
            // Each save is made with the playlist's folder current, as the window has it.
            std::size_t folderLength = 0;
            const std::wstring fromFull = FullPathOf(source, folderLength);
            SetCurrentDirectoryW(fromFull.substr(0, folderLength).c_str());
            const std::u16string from = U16(fromFull.substr(0, folderLength));
            const std::u16string to = U16(in);
            SystemSave system;
            const RowsToSave rows{store, store.Count(), [](std::size_t place) { return place; }};
            ASSERT_TRUE(SavePlaylistFile(path, rows, {from, to}, f.format, system).outcome);
            const std::string bytes = Contents(path);
            EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF") << "no byte-order mark";
            for (std::size_t lf = bytes.find('\n'); lf != std::string::npos;
                 lf = bytes.find('\n', lf + 1))
                ASSERT_TRUE(lf > 0 && bytes[lf - 1] == '\r') << "CR LF\n" << bytes;

            PlaylistStore back;
            Load(path, back);
            ASSERT_EQ(back.Count(), store.Count()) << bytes;
            for (std::size_t row = 0; row < back.Count(); ++row) {
                std::u16string name, location, full;
                back.ShownName(row, name);
                back.LocationText(row, location);
                if (back.Form(row) != LocationForm::Stream) FullPathName(location.c_str(), full);
                EXPECT_EQ(Utf8(name), Utf8(names[row])) << row;
                EXPECT_EQ(Utf8(back.Form(row) == LocationForm::Stream ? location : full),
                          Utf8(files[row]))
                    << row << "\n"
                    << bytes;
            }
        }
    }
}

// A playlist of megabytes goes to its file a piece at a time, whole, and reads back whole (its
// XML's lines end in CR LF, which Wine's XML reader once stopped at a megabyte in).
TEST(SavePlaylist, ALargePlaylistIsWrittenWhole) {
    test::TempFolder folder("save-large");
    const std::wstring root = test::TempFolder::Wide(folder.Path()) + L"\\";
    PlaylistStore store;
    store.Begin(U16(root + L"list.m3u8"));
    store.SetEncoding(TextEncoding::Utf8);
    for (int i = 0; i < 40000; ++i)
        ASSERT_TRUE(store.Append(
            "Track " + std::to_string(i) + " \xE2\x80\x94 more",
            "C:\\Music\\Album " + std::to_string(i / 10) + "\\" + std::to_string(i) + ".mp3"));
    const RowsToSave rows{store, store.Count(), [](std::size_t place) { return place; }};
    const SaveFolders folders{U16(root), U16(root)};
    SystemSave system;
    std::string whole;
    ASSERT_FALSE(WriteLinePlaylist(rows, folders, SaveFormat::M3u8, system, whole));
    ASSERT_GT(whole.size(), 2 * kSpillEvery);
    ASSERT_TRUE(
        SavePlaylistFile(root + L"big.m3u8", rows, folders, SaveFormat::M3u8, system).outcome);
    EXPECT_TRUE(Contents(root + L"big.m3u8") == whole) << "the same bytes as made in one piece";
    ASSERT_TRUE(
        SavePlaylistFile(root + L"big.xspf", rows, folders, SaveFormat::Xspf, system).outcome);
    PlaylistStore back;
    Load(root + L"big.xspf", back);
    const std::string xspf = Contents(root + L"big.xspf");
    ASSERT_EQ(back.Count(), store.Count())
        << xspf.size() << " bytes\n"
        << xspf.substr(0, 300) << "\n...\n"
        << xspf.substr(xspf.size() > 300 ? xspf.size() - 300 : 0);
    std::u16string name;
    back.ShownName(39999, name);
    EXPECT_EQ(Utf8(name), "Track 39999 \xE2\x80\x94 more");
}

// A save that cannot finish leaves the old file byte for byte and no temporary file.
TEST(SavePlaylist, AFailedSaveLeavesTheOldFileAsItWas) {
    test::TempFolder folder("save-fails");
    const std::wstring root = test::TempFolder::Wide(folder.Path()) + L"\\";
    const std::wstring path = root + L"old.m3u";
    {
        std::ofstream out(path.c_str(), std::ios::binary);
        out << "#EXTM3U\r\nold.mp3\r\n";
    }
    // A read-only file is not replaced.
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    const SaveOutcome readOnly = SaveFileWhole(path, "new.mp3\r\n");
    EXPECT_FALSE(readOnly);
    EXPECT_EQ(readOnly.step, SaveOutcome::Step::Replacing);
    EXPECT_EQ(Contents(path), "#EXTM3U\r\nold.mp3\r\n");
    EXPECT_EQ(GetFileAttributesW(TemporaryNameBeside(path).c_str()), INVALID_FILE_ATTRIBUTES);
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);

    // A folder that is gone takes no file.
    const std::wstring gone = root + L"gone\\new.m3u";
    const SaveOutcome noFolder = SaveFileWhole(gone, "new.mp3\r\n");
    EXPECT_FALSE(noFolder);
    EXPECT_EQ(noFolder.step, SaveOutcome::Step::Creating);
    EXPECT_EQ(GetFileAttributesW(gone.c_str()), INVALID_FILE_ATTRIBUTES);

    // And a save that succeeds replaces the whole file.
    EXPECT_TRUE(SaveFileWhole(path, "new.mp3\r\n"));
    EXPECT_EQ(Contents(path), "new.mp3\r\n");
    EXPECT_EQ(GetFileAttributesW(TemporaryNameBeside(path).c_str()), INVALID_FILE_ATTRIBUTES);
}

// A name with no form in the code page is refused, never written as '?'.
TEST(SavePlaylist, TheCodePageRefusesWhatItCannotHold) {
    SystemSave system;
    std::string out;
    if (GetACP() == CP_UTF8) GTEST_SKIP() << "the code page is UTF-8";
    EXPECT_FALSE(system.AppendInCodePage(u"\x65E5\x672C\x2603", out));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(system.AppendInCodePage(u"abc", out));
    EXPECT_EQ(out, "abc");
}

}  // namespace
}  // namespace sonvista::win
