// The CF_HDROP block: header, one UTF-16 unit per staged byte, five trailing zeros.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dropfiles.h"
#include "support/drop_block.h"

namespace sonvista {
namespace {

UnitTable Latin1() {
    UnitTable t{};
    for (int b = 0; b < 256; ++b)
        t[static_cast<std::size_t>(b)] = static_cast<std::uint16_t>(b);
    return t;
}

// Windows-1251's letters: 0xC0..0xFF are U+0410..U+044F, 0xA8 is U+0401 and 0xB8 is U+0451.
UnitTable Cp1251Letters() {
    UnitTable t = Latin1();
    for (int b = 0xC0; b <= 0xFF; ++b)
        t[static_cast<std::size_t>(b)] = static_cast<std::uint16_t>(0x0410 + (b - 0xC0));
    t[0xA8] = 0x0401;
    t[0xB8] = 0x0451;
    return t;
}

std::vector<unsigned char> Block(const std::string& staged, const UnitTable& units) {
    const auto bytes = reinterpret_cast<const unsigned char*>(staged.data());
    std::vector<unsigned char> block(DropBlockSize(staged.size()).value(), 0xCC);
    WriteDropBlock({bytes, staged.size()}, units, block);
    return block;
}

using support::ExpectedDropBlock;

std::u16string Units(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

TEST(DropBlock, OneLocation) {
    const std::string staged("C:\\a.mp3\0", 9);
    const auto block = Block(staged, Latin1());
    EXPECT_EQ(block.size(), 43u);
    EXPECT_EQ(block, ExpectedDropBlock(Units(staged)));
}

TEST(DropBlock, TwoLocationsSecondAtOffset30) {
    const std::string staged("C:\\a\0D:\\b\0", 10);
    const auto block = Block(staged, Latin1());
    EXPECT_EQ(block.size(), 45u);
    EXPECT_EQ(block, ExpectedDropBlock(Units(staged)));
    EXPECT_EQ(block[30], 'D');
}

TEST(DropBlock, NothingStagedIsAnEmptyList) {
    EXPECT_EQ(Block("", Latin1()), ExpectedDropBlock(u""));
}

TEST(DropBlock, CyrillicBytesBecomeTheirOwnUnits) {
    const std::string staged("C:\\\xCF\xF0\xE8\xE2\xE5\xF2\xA8.mp3\0", 15);  // "Привет" + Ё
    const auto block = Block(staged, Cp1251Letters());
    EXPECT_EQ(block, ExpectedDropBlock(std::u16string(
                         u"C:\\\u041F\u0440\u0438\u0432\u0435\u0442\u0401.mp3\0", 15)));
}

TEST(DropBlock, NulAlwaysEndsAPath) {
    UnitTable odd = Latin1();
    odd[0] = 0x3F;
    EXPECT_EQ(Block(std::string("a\0", 2), odd), ExpectedDropBlock(std::u16string(u"a\0", 2)));
}

TEST(DropBlock, SizeThatCannotBeAllocatedIsRefused) {
    EXPECT_EQ(DropBlockSize(0), 25u);
    EXPECT_FALSE(DropBlockSize(static_cast<std::size_t>(-1) / 2).has_value());
}

}  // namespace
}  // namespace sonvista
