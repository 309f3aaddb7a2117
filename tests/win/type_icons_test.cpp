// Type icons: exactly one image appended per new type, whatever the shell gives.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32_playlist.h"
#include "temp_folder.h"

namespace sonvista::win {
namespace {

using test::TempFolder;
using test::WriteFileAt;

std::u16string Wide(const std::string& ansi) {
    const std::wstring wide = TempFolder::Wide(ansi);
    return std::u16string(wide.begin(), wide.end());
}

// The program's number for its document icon. This test has no such resource, so the system's
// application icon stands in for it.
constexpr int kDocumentIcon = 6;

class TypeIconsTest : public ::testing::Test {
  protected:
    OwnedImageList images_{ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1)};
    ShellTypeIcons icons_{GetModuleHandleA(nullptr), images_.get(), kDocumentIcon};
    int Count() const { return ImageList_GetImageCount(images_.get()); }
    // Whether the last image appended holds an icon (not a blank stand-in).
    bool LastImageDrawn() const {
        const OwnedIcon last(ImageList_GetIcon(images_.get(), Count() - 1, ILD_NORMAL));
        return static_cast<bool>(last);
    }
};

TEST_F(TypeIconsTest, ProgramWithAnIconAppendsOneImage) {
    std::uint16_t index = 0;
    icons_.AppendIconFor(u"C:\\windows\\notepad.exe", index);
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(LastImageDrawn());
}

TEST_F(TypeIconsTest, DocumentWithoutShellIconGetsTheGenericOne) {
    TempFolder folder("icons");
    ASSERT_TRUE(WriteFileAt(folder / "song.mp3", "x"));
    std::uint16_t index = 0;
    icons_.AppendIconFor(Wide(folder / "song.mp3"), index);
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(LastImageDrawn());
    // Wine's shell falls back to icon 6 of the calling module and reports that number.
    EXPECT_EQ(index, 6);

    icons_.AppendIconFor(u"C:\\windows\\notepad.exe", index);
    icons_.AppendIconFor(Wide(folder / "song.mp3"), index);
    EXPECT_EQ(Count(), 3);
}

// The location goes to the shell as UTF-16, whatever the ANSI code page can spell; MAX_PATH
// counts its units.
TEST_F(TypeIconsTest, LocationOfAnyCharactersIsHandedToTheShell) {
    TempFolder folder("wide-icons");
    const std::wstring path = folder / std::wstring(L"\u6771\u4EAC \U0001F3B5.mp3");
    ASSERT_TRUE(WriteFileAt(path, "x"));
    std::uint16_t index = 42;
    icons_.AppendIconFor(std::u16string(path.begin(), path.end()), index);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(index, 6);  // the shell was asked, as for song.mp3 above
}

// Paths the shell's MAX_PATH buffer cannot hold are not handed to it: the index, which the
// shell would have set (see above), stays as it was.
TEST_F(TypeIconsTest, TooLongLocationIsNotHandedToTheShell) {
    struct {
        std::size_t length;
        bool shellAsked;
    } cases[] = {{MAX_PATH - 1, true}, {MAX_PATH, false}, {MAX_PATH + 40, false}};
    int expectedCount = 0;
    for (const auto& c : cases) {
        std::string location = "C:\\" + std::string(c.length - 7, 'x') + ".mp3";
        ASSERT_EQ(location.size(), c.length);
        std::uint16_t index = 42;
        icons_.AppendIconFor(Wide(location), index);
        EXPECT_EQ(Count(), ++expectedCount) << c.length;
        EXPECT_EQ(index != 42, c.shellAsked) << c.length;
        EXPECT_TRUE(LastImageDrawn()) << c.length;
    }
}

TEST_F(TypeIconsTest, IconTheListRefusesIsReplaced) {
    ASSERT_EQ(ShellTypeIcons::AppendImage(images_.get(), nullptr, GetModuleHandleA(nullptr),
                                          kDocumentIcon),
              0);
    HICON bogus = reinterpret_cast<HICON>(static_cast<LONG_PTR>(0x7FF0));
    ASSERT_EQ(
        ShellTypeIcons::AppendImage(images_.get(), bogus, GetModuleHandleA(nullptr), kDocumentIcon),
        1);
    EXPECT_EQ(Count(), 2);
}

}  // namespace
}  // namespace sonvista::win
