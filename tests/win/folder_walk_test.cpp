// The look through picked folders on the real file system: every file of a tree found, one past
// MAX_PATH and one beyond ASCII included, and a link to a folder never followed.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/file_look.h"
#include "platform/folder_walk.h"
#include "temp_folder.h"

namespace sonvista::win {
namespace {

using test::TempFolder;
using test::U16;
using test::WriteFileAt;

// Every file the look finds under `folder`, by its full path.
std::set<std::u16string> FilesUnder(const std::wstring& folder) {
    const std::unique_ptr<FileIndex> index = LookForFiles(
        {U16(folder)}, std::make_shared<DiskFolderWalker>(), {}, FileLook::DefaultThreads());
    std::set<std::u16string> files;
    if (!index) return files;
    std::u16string path;
    for (std::uint32_t file = 0; file < index->Files(); ++file) {
        index->FilePath(file, path);
        files.insert(path);
    }
    return files;
}

bool MakeFolder(const std::wstring& path) {
    return CreateDirectoryW((L"\\\\?\\" + path).c_str(), nullptr) != 0;
}

TEST(DiskFolderWalker, FindsEveryFileOfATree) {
    const TempFolder root("walk");
    const std::wstring top = TempFolder::Wide(root.Path());
    ASSERT_TRUE(MakeFolder(top + L"\\A"));
    ASSERT_TRUE(MakeFolder(top + L"\\A\\B"));
    ASSERT_TRUE(MakeFolder(top + L"\\\u00C4rger"));
    ASSERT_TRUE(MakeFolder(top + L"\\Empty"));
    // A chain of folders deeper than MAX_PATH.
    std::wstring deep = top;
    while (deep.size() < MAX_PATH + 20) {
        deep += L"\\" + std::wstring(40, L'd');
        ASSERT_TRUE(MakeFolder(deep));
    }
    const std::wstring files[] = {
        top + L"\\top.mp3",       top + L"\\A\\one.mp3",
        top + L"\\A\\B\\two.mp3", top + L"\\\u00C4rger\\\u6771\u4EAC \U0001F3B5.mp3",
        deep + L"\\deep.mp3",
    };
    std::set<std::u16string> expected;
    for (const std::wstring& file : files) {
        ASSERT_TRUE(WriteFileAt(L"\\\\?\\" + file, "x"));
        expected.insert(U16(file));
    }
    EXPECT_EQ(FilesUnder(top), expected);
}

TEST(DiskFolderWalker, TellsAnEmptyFolderFromOneThatCannotBeListed) {
    const TempFolder root("walk-empty");
    DiskFolderWalker walker;
    int entries = 0;
    const auto count = [&](std::u16string_view, bool, bool) { ++entries; };
    EXPECT_TRUE(walker.ListFolder(U16(TempFolder::Wide(root.Path())) + u"\\", count, {}));
    EXPECT_EQ(entries, 0);
    EXPECT_FALSE(walker.ListFolder(U16(TempFolder::Wide(root.Path())) + u"\\none\\", count, {}));
}

TEST(DiskFolderWalker, NeverFollowsALinkToAFolder) {
    const TempFolder root("walk-link");
    const std::wstring top = TempFolder::Wide(root.Path());
    ASSERT_TRUE(MakeFolder(top + L"\\A"));
    ASSERT_TRUE(WriteFileAt(top + L"\\A\\one.mp3", "x"));
    // A link from inside the tree back to its top: followed, the look would never end.
    if (!CreateSymbolicLinkW((top + L"\\A\\loop").c_str(), top.c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY)) {
        GTEST_SKIP() << "no symbolic link to a folder can be made here (error " << GetLastError()
                     << ")";
    }
    // The link as the listing of its folder shows it.
    bool listed = false, folder = false, reparse = false;
    ASSERT_TRUE(
        DiskFolderWalker().ListFolder(U16(top) + u"\\A\\",
                                      [&](std::u16string_view name, bool isFolder, bool isReparse) {
                                          if (name == u"loop")
                                              listed = true, folder = isFolder, reparse = isReparse;
                                      },
                                      {}));
    if (!listed || !reparse) {
        GTEST_SKIP() << "the link made here is "
                     << (listed ? "listed as no reparse point" : "not listed in its folder");
    }
    EXPECT_TRUE(folder);
    EXPECT_EQ(FilesUnder(top), (std::set<std::u16string>{U16(top + L"\\A\\one.mp3")}));
}

}  // namespace
}  // namespace sonvista::win
