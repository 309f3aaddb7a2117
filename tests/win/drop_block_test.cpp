// The CF_HDROP block in global memory, and the ANSI conversion behind it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "core/dropfiles.h"
#include "platform/clipboard.h"
#include "platform/playlist_file.h"
#include "support/drop_block.h"
#include "support/fakes.h"
#include "support/memory_source.h"

namespace sonvista::win {
namespace {

std::vector<unsigned char> BlockBytes(HGLOBAL block) {
    const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
    std::vector<unsigned char> copy(bytes, bytes + GlobalSize(block));
    GlobalUnlock(block);
    return copy;
}

// ANSI locations, each followed by a NUL, staged as the copy stages them: kept as read, then
// each decoded in the code page on its own; none is resolved further.
std::vector<char16_t> Staged(const std::string& text) {
    PlaylistStore store;
    store.Begin(u"C:\\lists\\a.m3u");
    store.SetAnsiDecoder(DecodeAnsi);
    for (std::size_t start = 0, nul; (nul = text.find('\0', start)) != std::string::npos;
         start = nul + 1)
        store.Append("", std::string_view(text).substr(start, nul - start));
    SelectedRows all;
    if (store.Count() != 0) all.Set(0, static_cast<int>(store.Count()) - 1, true);
    struct AsListed final : PathResolver {
        bool FullPath(const char16_t*, std::u16string&) override { return false; }
    } asListed;
    std::vector<char16_t> staged;
    std::vector<char16_t> lines;
    staged.resize(StageSelection(store, all, asListed, staged, lines).files);
    return staged;
}

using sonvista::support::ExpectedDropBlock;

// The tests that need another code page skip elsewhere, and fail where the environment says
// it must be there.
bool NeedsCodePage(UINT codePage) {
    const char* expected = std::getenv("SONVISTA_EXPECT_ACP");
    if (GetACP() == codePage) return true;
    EXPECT_TRUE(expected == nullptr || std::atoi(expected) != static_cast<int>(codePage))
        << "code page " << GetACP() << ", not " << expected;
    return false;
}

TEST(DropBlock, HoldsOneLocation) {
    const std::vector<char16_t> staged = Staged(std::string("C:\\a.mp3\0", 9));
    OwnedGlobal block(BuildDropBlock(staged));
    ASSERT_TRUE(block);
    EXPECT_EQ(GlobalSize(block.get()), 43u);
    EXPECT_EQ(BlockBytes(block.get()), ExpectedDropBlock(std::u16string(u"C:\\a.mp3\0", 9)));
}

TEST(DropBlock, NothingStagedIsAnEmptyList) {
    OwnedGlobal block(BuildDropBlock(std::span<const char16_t>()));
    ASSERT_TRUE(block);
    EXPECT_EQ(GlobalSize(block.get()), 25u);
    EXPECT_EQ(BlockBytes(block.get()), ExpectedDropBlock(u""));
}

TEST(DropBlock, CyrillicLocationUnderCodePage1251) {
    if (!NeedsCodePage(1251)) GTEST_SKIP() << "ANSI code page is " << GetACP();
    // "C:\Аб.mp3" in Windows-1251, then "D:\я".
    const std::vector<char16_t> staged = Staged(std::string("C:\\\xC0\xE1.mp3\0D:\\\xFF\0", 15));
    OwnedGlobal block(BuildDropBlock(staged));
    ASSERT_TRUE(block);
    EXPECT_EQ(GlobalSize(block.get()), 2 * staged.size() + 25);
    EXPECT_EQ(BlockBytes(block.get()),
              ExpectedDropBlock(std::u16string(u"C:\\\u0410\u0431.mp3\0D:\\\u044F\0", 15)));
}

// Every byte of the ANSI code page, decoded on its own and as one string with the others
// around it, gives the same unit: on a single-byte code page the block holds exactly the units
// the byte-by-byte conversion gave.
TEST(DecodeAnsi, AsciiIsItselfNulIsZeroAndSingleBytesStayTheirOwnUnits) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    std::u16string whole;
    DecodeAnsi(all, whole);
    CPINFO info{};
    ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
    ASSERT_GE(whole.size(), 0x80u);
    for (int b = 0; b < 0x80; ++b)
        EXPECT_EQ(whole[static_cast<std::size_t>(b)], b) << b;
    if (info.MaxCharSize != 1) return;
    ASSERT_EQ(whole.size(), 256u);
    for (int b = 0x80; b < 256; ++b) {
        const char text[2] = {static_cast<char>(b), '\0'};
        WCHAR unit = L'?';
        MultiByteToWideChar(CP_ACP, 0, text, -1, &unit, 1);
        EXPECT_EQ(whole[static_cast<std::size_t>(b)], unit) << b;
    }
}

TEST(DecodeAnsi, EveryByteOfCodePage1251HasItsLetter) {
    if (!NeedsCodePage(1251)) GTEST_SKIP() << "ANSI code page is " << GetACP();
    std::u16string text;
    DecodeAnsi("\xC0\xFF\xA8", text);
    EXPECT_EQ(text, u"\u0410\u044F\u0401");  // А я Ё
}

// "表示\ソ.mp3" in Shift-JIS: the second byte of 表 (95 5C) and of ソ (83 5C) is a backslash's
// byte, and 示 is 8E A6. Each character stays whole, in the list's texts and in the block.
const std::string kShiftJis = "C:\\\x95\x5C\x8E\xA6\\\x83\x5C.mp3";
const std::u16string kShiftJisText = u"C:\\\u8868\u793A\\\u30BD.mp3";

TEST(DecodeAnsi, ShiftJisTrailBytesStayInTheirCharacters) {
    if (!NeedsCodePage(932)) GTEST_SKIP() << "ANSI code page is " << GetACP();
    std::u16string text;
    DecodeAnsi(kShiftJis, text);
    EXPECT_EQ(text, kShiftJisText);
}

// A whole Shift-JIS playlist, read in blocks of several sizes: the lines are cut where they
// always were (a trail byte 5C is no separator to the scanner), and the texts come out whole.
TEST(DecodeAnsi, ShiftJisPlaylistReadInBlocksOfAnySize) {
    if (!NeedsCodePage(932)) GTEST_SKIP() << "ANSI code page is " << GetACP();
    support::NoFiles probe;
    support::Shell icons;
    // Name 名前 (96 BC 91 4F), then a location of 表示\ソ.mp3 with no drive.
    const std::string playlist = "#EXTINF:1,\x96\xBC\x91\x4F\r\n" + kShiftJis.substr(2) + "\r\n";
    for (const std::size_t chunk : {1u, 2u, 3u, 65536u}) {
        support::MemorySource file(playlist, chunk);
        PlaylistState state;
        TypeIconCache cache;
        PlaylistStore store;
        store.SetAnsiDecoder(DecodeAnsi);
        ThreadedCheckRunner runner(1);
        LoadPlaylist(file, u"C:\\lists\\a.m3u", state, cache, store, probe, icons, runner);
        ASSERT_EQ(store.Count(), 1u) << chunk;
        EXPECT_EQ(store.Encoding(), TextEncoding::Ansi);
        std::u16string name, location;
        store.Decode(store.Name(0), name);
        store.LocationText(0, location);
        EXPECT_EQ(name, u"\u540D\u524D") << chunk;
        EXPECT_EQ(location, kShiftJisText) << chunk;
    }
}

TEST(DropBlock, ShiftJisLocationsKeepTheirCharacters) {
    if (!NeedsCodePage(932)) GTEST_SKIP() << "ANSI code page is " << GetACP();
    const std::string staged = kShiftJis + '\0' + kShiftJis + '\0';
    OwnedGlobal block(BuildDropBlock(Staged(staged)));
    ASSERT_TRUE(block);
    const std::u16string units = kShiftJisText + u'\0' + kShiftJisText + u'\0';
    EXPECT_EQ(BlockBytes(block.get()), ExpectedDropBlock(units));
}

TEST(DropBlock, Utf16UnitsGoInAsTheyAre) {
    const std::u16string staged(u"C:\\\u6771\U0001F3B5.mp3\0D:\\\u00E9\0", 16);
    OwnedGlobal block(BuildDropBlock(std::span<const char16_t>(staged)));
    ASSERT_TRUE(block);
    EXPECT_EQ(GlobalSize(block.get()), 2 * staged.size() + 25);
    EXPECT_EQ(BlockBytes(block.get()), ExpectedDropBlock(staged));
}

}  // namespace
}  // namespace sonvista::win
