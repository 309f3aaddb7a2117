// The CF_HDROP block in global memory, and the byte-by-byte ANSI conversion behind it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32_playlist.h"
#include "support/drop_block.h"

namespace sonvista::win {
namespace {

std::vector<unsigned char> BlockBytes(HGLOBAL block) {
    const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
    std::vector<unsigned char> copy(bytes, bytes + GlobalSize(block));
    GlobalUnlock(block);
    return copy;
}

std::vector<unsigned char> Staged(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

using sonvista::support::ExpectedDropBlock;

// The tests that need the Cyrillic code page skip elsewhere, and fail where the environment
// says it must be there.
bool NeedsCodePage1251() {
    const char* expected = std::getenv("SONVISTA_EXPECT_ACP");
    if (GetACP() == 1251) return true;
    EXPECT_EQ(expected, nullptr) << "code page " << GetACP() << ", not " << expected;
    return false;
}

TEST(DropBlock, HoldsOneLocation) {
    const std::vector<unsigned char> staged = Staged(std::string("C:\\a.mp3\0", 9));
    OwnedGlobal block(BuildDropBlock(staged));
    ASSERT_TRUE(block);
    EXPECT_EQ(GlobalSize(block.get()), 43u);
    EXPECT_EQ(BlockBytes(block.get()), ExpectedDropBlock(std::u16string(u"C:\\a.mp3\0", 9)));
}

TEST(DropBlock, NothingStagedIsAnEmptyList) {
    OwnedGlobal block(BuildDropBlock({}));
    ASSERT_TRUE(block);
    EXPECT_EQ(GlobalSize(block.get()), 25u);
    EXPECT_EQ(BlockBytes(block.get()), ExpectedDropBlock(u""));
}

TEST(DropBlock, CyrillicLocationUnderCodePage1251) {
    if (!NeedsCodePage1251()) GTEST_SKIP() << "ANSI code page is " << GetACP();
    // "C:\Аб.mp3" in Windows-1251, then "D:\я".
    const std::vector<unsigned char> staged =
        Staged(std::string("C:\\\xC0\xE1.mp3\0D:\\\xFF\0", 15));
    OwnedGlobal block(BuildDropBlock(staged));
    ASSERT_TRUE(block);
    EXPECT_EQ(GlobalSize(block.get()), 2 * staged.size() + 25);
    EXPECT_EQ(BlockBytes(block.get()),
              ExpectedDropBlock(std::u16string(u"C:\\\u0410\u0431.mp3\0D:\\\u044F\0", 15)));
}

TEST(AnsiUnitTable, AsciiIsItselfAndNulIsZero) {
    const UnitTable units = AnsiUnitTable();
    EXPECT_EQ(units[0], 0);
    for (int b = 1; b < 0x80; ++b)
        EXPECT_EQ(units[static_cast<std::size_t>(b)], b) << b;
}

TEST(AnsiUnitTable, EveryByteOfCodePage1251HasItsLetter) {
    if (!NeedsCodePage1251()) GTEST_SKIP() << "ANSI code page is " << GetACP();
    const UnitTable units = AnsiUnitTable();
    EXPECT_EQ(units[0xC0], 0x0410);  // А
    EXPECT_EQ(units[0xFF], 0x044F);  // я
    EXPECT_EQ(units[0xA8], 0x0401);  // Ё
}

}  // namespace
}  // namespace sonvista::win
