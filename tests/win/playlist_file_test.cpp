// The playlist file: read sharing only, block reads, and the end of the file as a 0 count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/playlist_file.h"
#include "temp_folder.h"

namespace sonvista::win {
namespace {

using test::TempFolder;
using test::WriteFileAt;

PlaylistFile OpenAt(const std::string& path) {
    return PlaylistFile::Open(TempFolder::Wide(path));
}

TEST(PlaylistFile, ReadsSmallAndBlockSizedPiecesUntilTheEnd) {
    TempFolder folder("read");
    std::string contents(65536 + 10, '\0');
    for (std::size_t i = 0; i < contents.size(); ++i)
        contents[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(WriteFileAt(folder / "list.m3u", contents));

    PlaylistFile file = OpenAt(folder / "list.m3u");
    ASSERT_TRUE(file);
    std::vector<unsigned char> buffer(65536);
    std::string got;
    auto read = [&](std::size_t size) {
        const std::size_t count = file.Read(buffer.data(), size);
        got.append(reinterpret_cast<const char*>(buffer.data()), count);
        return count;
    };
    EXPECT_EQ(read(1), 1u);
    EXPECT_EQ(read(65536), 65536u);
    EXPECT_EQ(read(65536), 9u);
    EXPECT_EQ(read(65536), 0u);
    EXPECT_EQ(got, contents);

    file.Close();
    EXPECT_FALSE(file);
    EXPECT_EQ(file.Read(buffer.data(), 1), 0u);
}

TEST(PlaylistFile, EmptyFileDeliversNothing) {
    TempFolder folder("empty");
    ASSERT_TRUE(WriteFileAt(folder / "list.m3u", ""));
    PlaylistFile file = OpenAt(folder / "list.m3u");
    ASSERT_TRUE(file);
    unsigned char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 0u);
}

TEST(PlaylistFile, FileHeldOpenForWritingCannotBeOpened) {
    TempFolder folder("held");
    const std::string path = folder / "list.m3u";
    ASSERT_TRUE(WriteFileAt(path, "C:\\a.mp3\r\n"));
    {
        OwnedFile writer(CreateFileA(path.c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(writer);
        EXPECT_FALSE(OpenAt(path));
    }
    EXPECT_TRUE(OpenAt(path));  // the writer is gone
}

TEST(PlaylistFile, MissingFileCannotBeOpened) {
    TempFolder folder("missing");
    EXPECT_FALSE(OpenAt(folder / "nope.m3u"));
    EXPECT_FALSE(OpenAt(folder / "nope\\list.m3u"));
}

// The path goes to the system as it is, whatever the ANSI code page can spell.
TEST(PlaylistFile, OpensAPathOfAnyCharacters) {
    TempFolder folder("wide");
    const std::wstring path = folder / std::wstring(L"\u6771\u4EAC \U0001F3B5 \u00E9.m3u8");
    ASSERT_TRUE(WriteFileAt(path, "C:\\a.mp3\r\n"));
    PlaylistFile file = PlaylistFile::Open(path);
    ASSERT_TRUE(file);
    unsigned char bytes[16] = {};
    EXPECT_EQ(file.Read(bytes, sizeof bytes), 10u);
}

TEST(PlaylistFile, DeviceNamesAreNotPlaylists) {
    TempFolder folder("devices");
    for (const char* name : {"nul.m3u", "con.m3u", "NUL"})
        EXPECT_FALSE(OpenAt(folder / name)) << name;
}

}  // namespace
}  // namespace sonvista::win
