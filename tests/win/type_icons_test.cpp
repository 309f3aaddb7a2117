// Type icons: exactly one image appended per new type, whatever the shell gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/shell_icons.h"
#include "temp_folder.h"

namespace sonvista::win {
namespace {

using test::TempFolder;
using test::WriteFileAt;

std::u16string Wide(const std::string& ansi) {
    return test::U16(TempFolder::Wide(ansi));
}

// The program's number for its document icon. This test has no such resource, so the system's
// application icon stands in for it.
constexpr int kDocumentIcon = 6;

// The icon of a new type, waited for: the shell looks on a thread of its own.
void Append(TypeIcons& icons, const std::u16string& location, std::uint16_t& index) {
    while (!icons.AppendIconFor(location, index))
        Sleep(1);
}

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
    Append(icons_, u"C:\\windows\\notepad.exe", index);
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(LastImageDrawn());
}

TEST_F(TypeIconsTest, DocumentWithoutShellIconGetsTheGenericOne) {
    TempFolder folder("icons");
    ASSERT_TRUE(WriteFileAt(folder / "song.mp3", "x"));
    std::uint16_t index = 0;
    Append(icons_, Wide(folder / "song.mp3"), index);
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(LastImageDrawn());
    // Wine's shell falls back to icon 6 of the calling module and reports that number.
    EXPECT_EQ(index, 6);

    Append(icons_, u"C:\\windows\\notepad.exe", index);
    Append(icons_, Wide(folder / "song.mp3"), index);
    EXPECT_EQ(Count(), 3);
}

// The location goes to the shell as UTF-16, whatever the ANSI code page can spell; MAX_PATH
// counts its units.
TEST_F(TypeIconsTest, LocationOfAnyCharactersIsHandedToTheShell) {
    TempFolder folder("wide-icons");
    const std::wstring path = folder / std::wstring(L"\u6771\u4EAC \U0001F3B5.mp3");
    ASSERT_TRUE(WriteFileAt(path, "x"));
    std::uint16_t index = 42;
    Append(icons_, test::U16(path), index);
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
        Append(icons_, Wide(location), index);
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

using OwnedBrush = Unique<traits::Null<HBRUSH, DeleteObject>>;

// How image `i` of `images` looks drawn over white: 16x16 pixels as 0xRRGGBB.
std::vector<unsigned> Drawn(HIMAGELIST images, int i) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 16;
    bi.bmiHeader.biHeight = -16;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const OwnedMemoryDC dc(CreateCompatibleDC(nullptr));
    const OwnedBitmap canvas(CreateDIBSection(dc.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    std::vector<unsigned> pixels;
    if (!canvas || !bits) return pixels;
    const SelectedObject selected(dc.get(), canvas.get());
    const RECT all{0, 0, 16, 16};
    FillRect(dc.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ImageList_Draw(images, i, dc.get(), 0, 0, ILD_TRANSPARENT);
    GdiFlush();
    const auto* p = static_cast<const unsigned*>(bits);
    for (int k = 0; k < 16 * 16; ++k)
        pixels.push_back(p[k] & 0xFFFFFF);
    return pixels;
}

// The program's own pictures after the type icons (here one, as the list's globe: a 24-bit
// bitmap whose magenta is transparent) stay the last images and look as they did, however many
// type icons go in before them; each type's image stays where it went in.
TEST(TypeIconsBeforePictures, PicturesStayLastAndWhole) {
    const OwnedImageList images(ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 8));
    {
        const WindowDC screen(nullptr);
        const OwnedBitmap picture(CreateCompatibleBitmap(screen.get(), 16, 16));
        {
            const OwnedMemoryDC dc(CreateCompatibleDC(screen.get()));
            const SelectedObject selected(dc.get(), picture.get());
            const OwnedBrush magenta(CreateSolidBrush(RGB(255, 0, 255)));
            const OwnedBrush blue(CreateSolidBrush(RGB(40, 110, 230)));
            const RECT all{0, 0, 16, 16}, inside{2, 2, 14, 14};
            FillRect(dc.get(), &all, magenta.get());
            FillRect(dc.get(), &inside, blue.get());
        }
        ASSERT_EQ(ImageList_AddMasked(images.get(), picture.get(), RGB(255, 0, 255)), 0);
    }
    const std::vector<unsigned> picture = Drawn(images.get(), 0);
    ASSERT_EQ(std::count(picture.begin(), picture.end(), 0x286EE6u), 144);
    ASSERT_EQ(std::count(picture.begin(), picture.end(), 0xFFFFFFu), 256 - 144);

    TempFolder folder("pictures");
    ASSERT_TRUE(WriteFileAt(folder / "song.mp3", "x"));
    ShellTypeIcons icons(GetModuleHandleA(nullptr), images.get(), kDocumentIcon, 1);
    // A program's icon with an alpha channel, the generic one, and the program's again.
    const std::u16string locations[] = {u"C:\\windows\\notepad.exe", Wide(folder / "song.mp3"),
                                        u"C:\\windows\\regedit.exe"};
    std::vector<std::vector<unsigned>> types;
    for (const std::u16string& location : locations) {
        std::uint16_t index = 0;
        Append(icons, location, index);
        const int count = ImageList_GetImageCount(images.get());
        ASSERT_EQ(count, static_cast<int>(types.size()) + 2);
        EXPECT_TRUE(Drawn(images.get(), count - 1) == picture) << "after " << types.size() + 1;
        types.push_back(Drawn(images.get(), count - 2));
        EXPECT_TRUE(types.back() != picture);
        EXPECT_TRUE(types.back() != std::vector<unsigned>(256, 0xFFFFFFu)) << "a blank type image";
        for (std::size_t k = 0; k < types.size(); ++k)
            EXPECT_TRUE(Drawn(images.get(), static_cast<int>(k)) == types[k]) << k;
    }
}

}  // namespace
}  // namespace sonvista::win
