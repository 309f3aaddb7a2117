// The CF_HDROP block: header, the staged UTF-16 units, five trailing zeros.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dropfiles.h"
#include "core/paths.h"
#include "support/drop_block.h"

namespace sonvista {
namespace {

using support::ExpectedDropBlock;

std::vector<unsigned char> Block(const std::u16string& staged) {
    std::vector<unsigned char> block(DropBlockSize(staged.size()).value(), 0xCC);
    WriteDropBlock(staged, block);
    return block;
}

TEST(DropBlock, OneLocation) {
    const std::u16string staged(u"C:\\a.mp3\0", 9);
    const auto block = Block(staged);
    EXPECT_EQ(block.size(), 43u);
    EXPECT_EQ(block, ExpectedDropBlock(staged));
}

TEST(DropBlock, TwoLocationsSecondAtOffset30) {
    const std::u16string staged(u"C:\\a\0D:\\b\0", 10);
    const auto block = Block(staged);
    EXPECT_EQ(block.size(), 45u);
    EXPECT_EQ(block, ExpectedDropBlock(staged));
    EXPECT_EQ(block[30], 'D');
}

TEST(DropBlock, NothingStagedIsAnEmptyList) {
    EXPECT_EQ(Block(u""), ExpectedDropBlock(u""));
}

// T counts units: a character beyond the BMP is two of them, and both go in as they are.
TEST(DropBlock, SurrogatePairsCountAsTwoUnits) {
    const std::u16string staged(u"C:\\\u041F\U0001F3B5.mp3\0", 11);
    const auto block = Block(staged);
    EXPECT_EQ(block.size(), 2 * 11 + 25u);
    EXPECT_EQ(block, ExpectedDropBlock(std::u16string(
                         {u'C', u':', u'\\', 0x041F, 0xD83C, 0xDFB5, u'.', u'm', u'p', u'3', 0})));
}

TEST(DropBlock, SizeThatCannotBeAllocatedIsRefused) {
    EXPECT_EQ(DropBlockSize(0), 25u);
    EXPECT_FALSE(DropBlockSize(static_cast<std::size_t>(-1) / 2).has_value());
}

// Only what names a file relative to a current directory is resolved before it is copied.
TEST(DropBlock, OnlyRelativeLocationsNeedTheirFullPath) {
    const struct {
        const char16_t* location;
        bool resolved;
    } cases[] = {
        {u"C:\\x\\a.mp3", false},      {u"c:/x/a.mp3", false},   {u"\\\\server\\s\\a", false},
        {u"//server/s/a", false},      {u"\\\\?\\C:\\a", false}, {u"D:", false},
        {u"C:..\\media\\a.mp3", true}, {u"C:a.mp3", true},       {u"D:\\", false},
        {u"\\music\\a.mp3", true},     {u"\u00C4:a.mp3", true},  {u"a.mp3", true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(NeedsFullPath(cases[i].location), cases[i].resolved) << "case " << i;
}

// The copy's file list: the selected rows in list order, relative ones resolved, streams and
// devices left out, each path ended by a zero unit. Its text: a line for every selected row,
// the staged path or the stream or device as listed, CR LF between lines and none after.
TEST(StageSelection, GivesTheSelectedFilesAndTheirTextInListOrder) {
    class Resolver final : public PathResolver {
      public:
        bool FullPath(const char16_t* path, std::u16string& out) override {
            asked.emplace_back(path);
            if (asked.back() == u"D:unresolvable") return false;
            out = u"D:\\lists\\" + asked.back().substr(2);
            return true;
        }
        std::vector<std::u16string> asked;
    } resolver;
    PlaylistStore store;
    store.Begin(u"D:\\lists\\a.m3u");
    for (const char* location : {"C:\\a.mp3", "music\\b.mp3", "http://radio/live", "", "skipped",
                                 "\\\\.\\COM1", "//server/share/c.mp3", "unresolvable"})
        ASSERT_TRUE(store.Append("", location));
    SelectedRows selection;
    selection.Set(0, 3, true);
    selection.Set(5, 9, true);  // past the last row too
    std::vector<char16_t> files;
    std::vector<char16_t> text(1, u'x');  // grown from less than one line
    const StagedCopy staged = StageSelection(store, selection, resolver, files, text);
    using namespace std::string_literals;
    EXPECT_EQ(
        std::u16string(files.data(), staged.files),
        u"C:\\a.mp3\0D:\\lists\\music\\b.mp3\0D:\0\\\\server\\share\\c.mp3\0D:unresolvable\0"s);
    EXPECT_EQ(std::u16string(text.data(), staged.text),
              u"C:\\a.mp3\r\nD:\\lists\\music\\b.mp3\r\nhttp://radio/live\r\nD:\r\n"
              u"\\\\.\\COM1\r\n\\\\server\\share\\c.mp3\r\nD:unresolvable");
    EXPECT_EQ(resolver.asked, (std::vector<std::u16string>{u"D:music\\b.mp3", u"D:unresolvable"}));
}

}  // namespace
}  // namespace sonvista
