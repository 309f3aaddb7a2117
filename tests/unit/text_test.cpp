// The text of a playlist: the encoding chosen for a file and the rows' texts decoded in it,
// whatever the sizes of the reads that deliver the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/playlist.h"
#include "core/store.h"
#include "core/text.h"
#include "support/fakes.h"
#include "support/latin1.h"
#include "support/memory_source.h"

namespace sonvista {
namespace {

struct Row {
    std::u16string name, location;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& r, std::ostream* os) {
    auto show = [os](const std::u16string& s) {
        for (const char16_t u : s) {
            if (u >= 0x20 && u < 0x7F)
                *os << static_cast<char>(u);
            else
                *os << "\\u" << std::hex << static_cast<unsigned>(u) << std::dec;
        }
    };
    *os << '{';
    show(r.name);
    *os << ", ";
    show(r.location);
    *os << '}';
}

struct Loaded {
    TextEncoding encoding;
    std::vector<Row> rows;
};

// Through the whole load, from a playlist in C:\lists; the store reads ANSI text as Latin-1,
// which has Windows-1252's letters.
Loaded Load(const std::string& fileName, const std::string& bytes, std::size_t chunk) {
    support::NoFiles probe;
    support::Shell icons;
    support::MemorySource file(bytes, chunk);
    PlaylistState state;
    TypeIconCache cache;
    PlaylistStore store;
    ThreadedCheckRunner runner(1);
    const std::u16string path = u"C:\\lists\\" + support::Widen(fileName);
    LoadPlaylist(file, path, state, cache, store, probe, icons, runner);
    EXPECT_EQ(file.closes, 1);
    EXPECT_TRUE(icons.calls.empty());
    Loaded loaded{store.Encoding(), {}};
    for (std::size_t i = 0; i < store.Count(); ++i) {
        Row row;
        store.Decode(store.Name(i), row.name);
        store.LocationText(i, row.location);
        loaded.rows.push_back(row);
    }
    return loaded;
}

using support::ByteOrder;
using support::Utf16Bytes;

const std::string kBom = "\xEF\xBB\xBF";
// "Café" and "Кино 🎵.mp3" in UTF-8.
const std::string kCafe = "Caf\xC3\xA9";
const std::string kKino = "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE \xF0\x9F\x8E\xB5.mp3";
const std::string kUtf8List = "#EXTM3U\r\n#EXTINF:1," + kCafe + "\r\nC:\\" + kKino + "\r\n";
// A high and a low surrogate, each on its own, little-endian.
const std::string kHigh("\x00\xD8", 2);
const std::string kLow("\x00\xDC", 2);
const std::vector<Row> kUtf8Rows = {{u"Caf\u00E9", u"C:\\\u041A\u0438\u043D\u043E \U0001F3B5.mp3"}};

struct Case {
    const char* label;
    const char* fileName;
    std::string bytes;
    TextEncoding encoding;
    std::vector<Row> rows;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.label;
}

const Case kCases[] = {
    {"utf8_m3u", "a.m3u", kUtf8List, TextEncoding::Utf8, kUtf8Rows},
    {"utf8_bom_m3u", "a.m3u", kBom + kUtf8List, TextEncoding::Utf8, kUtf8Rows},
    {"utf8_m3u8", "a.m3u8", kUtf8List, TextEncoding::Utf8, kUtf8Rows},
    {"utf8_bom_m3u8_any_case", "A.M3U8", kBom + kUtf8List, TextEncoding::Utf8, kUtf8Rows},
    // The mark alone decides; the first line after it is a comment line as usual.
    {"bom_then_header_is_a_comment",
     "a.m3u",
     kBom + "#EXTM3U\r\nC:\\a.mp3\r\n",
     TextEncoding::Utf8,
     {{u"", u"C:\\a.mp3"}}},
    {"ascii_only_is_ansi", "a.m3u", "C:\\a.mp3\r\n", TextEncoding::Ansi, {{u"", u"C:\\a.mp3"}}},
    {"ascii_only_m3u8_is_utf8",
     "a.m3u8",
     "C:\\a.mp3\r\n",
     TextEncoding::Utf8,
     {{u"", u"C:\\a.mp3"}}},
    {"windows1252_e_acute",
     "a.m3u",
     "#EXTINF:1,Caf\xE9\r\nC:\\caf\xE9.mp3\r\n",
     TextEncoding::Ansi,
     {{u"Caf\u00E9", u"C:\\caf\u00E9.mp3"}}},
    // Cut off at the end of the file: not valid UTF-8 as a whole, so ANSI.
    {"utf8_cut_at_the_end_is_ansi",
     "a.m3u",
     "C:\\caf\xC3",
     TextEncoding::Ansi,
     {{u"", u"C:\\caf\u00C3"}}},
    // Valid everywhere but one byte: ANSI, however far into the file it comes.
    {"one_invalid_byte_makes_ansi",
     "a.m3u",
     kUtf8List + "C:\\x\xE9.mp3\r\n",
     TextEncoding::Ansi,
     {{u"Caf\u00C3\u00A9",
       u"C:\\\u00D0\u009A\u00D0\u00B8\u00D0\u00BD\u00D0\u00BE \u00F0\u009F\u008E\u00B5.mp3"},
      {u"", u"C:\\x\u00E9.mp3"}}},
    // With a mark, an invalid sequence becomes U+FFFD and the rest of the entry stays.
    {"invalid_sequence_after_bom",
     "a.m3u",
     kBom + "#EXTINF:1,a\xFF"
            "b\xE2\x82z\r\nC:\\\xED\xA0\x80x.mp3\r\n",
     TextEncoding::Utf8,
     {{u"a\uFFFDb\uFFFDz", u"C:\\\uFFFD\uFFFD\uFFFDx.mp3"}}},
    {"utf16le_with_surrogate_pair",
     "a.m3u",
     "\xFF\xFE" + Utf16Bytes(u"#EXTINF:1,\u6771\u4EAC\r\nC:\\\U0001F3B5\u00E9.mp3\r\n"),
     TextEncoding::Utf8,
     {{u"\u6771\u4EAC", u"C:\\\U0001F3B5\u00E9.mp3"}}},
    {"utf16be_with_surrogate_pair",
     "a.m3u",
     "\xFE\xFF" + Utf16Bytes(u"#EXTINF:1,\u6771\u4EAC\r\nC:\\\U0001F3B5\u00E9.mp3\r\n",
                             ByteOrder::HighFirst),
     TextEncoding::Utf8,
     {{u"\u6771\u4EAC", u"C:\\\U0001F3B5\u00E9.mp3"}}},
    // An odd last byte and unpaired surrogates: U+FFFD each, nothing dropped.
    {"utf16le_odd_byte_and_lone_surrogates",
     "a.m3u",
     "\xFF\xFE" + Utf16Bytes(u"C:\\a") + kHigh + Utf16Bytes(u"b") + kLow +
         Utf16Bytes(u".mp3\r\nC:\\xyz") + kHigh + "!",
     TextEncoding::Utf8,
     {{u"", u"C:\\a\uFFFDb\uFFFD.mp3"}, {u"", u"C:\\xyz\uFFFD\uFFFD"}}},
    {"utf16le_mark_only", "a.m3u", "\xFF\xFE", TextEncoding::Utf8, {}},
    // Only FF FE, FE FF and EF BB BF are marks.
    {"half_a_utf8_mark_is_ansi",
     "a.m3u",
     "\xEF\xBB"
     "C:\\a.mp3",
     TextEncoding::Ansi,
     {{u"",
       u"C:\u00EF\u00BB"
       u"C:\\a.mp3"}}},
    // The drive rule looks at the second character, not the second byte.
    {"drive_rule_on_characters",
     "a.m3u",
     "\xC3\xA9:\\a.mp3\r\n\xF0\x9F\x8E\xB5:\\b.mp3\r\n\xC3\xA9\\c.mp3\r\n",
     TextEncoding::Utf8,
     {{u"", u"\u00E9:\\a.mp3"}, {u"", u"\U0001F3B5:\\b.mp3"}, {u"", u"C:\u00E9\\c.mp3"}}},
};

class TextTest : public testing::TestWithParam<std::tuple<Case, std::size_t>> {};

TEST_P(TextTest, ChoosesTheEncodingAndDecodesTheRows) {
    const auto& [c, chunk] = GetParam();
    const Loaded loaded = Load(c.fileName, c.bytes, chunk);
    EXPECT_EQ(loaded.encoding, c.encoding);
    EXPECT_EQ(loaded.rows, c.rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextTest,
                         testing::Combine(testing::ValuesIn(kCases),
                                          testing::Values(1u, 2u, 3u, 5u, 65536u)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).label) + "_chunk" +
                                    std::to_string(std::get<1>(test.param));
                         });

// The decoder and the watch agree on what is valid, sequence by sequence.
TEST(Utf8, DecoderAndWatchAgree) {
    struct {
        std::string bytes;
        std::u16string text;
        bool valid;
    } cases[] = {
        {"\x7F", u"\x7F", false},  // valid, but nothing beyond ASCII
        {"\xC2\x80\xDF\xBF", u"\u0080\u07FF", true},
        {"\xE0\xA0\x80\xEF\xBF\xBF", u"\u0800\uFFFF", true},
        {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", u"\U00010000\U0010FFFF", true},
        {"\xC0\xAF", u"\uFFFD\uFFFD", false},                      // overlong
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", false},            // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},            // a surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},  // past U+10FFFF
        {"\xF5", u"\uFFFD", false},
        {"\xE2\x82"
         "a",
         u"\uFFFDa", false},  // cut short: one U+FFFD for both bytes
        {"\x80", u"\uFFFD", false},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3), false},
    };
    for (const auto& c : cases) {
        std::u16string text;
        DecodeUtf8(c.bytes, text);
        EXPECT_EQ(text, c.text) << testing::PrintToString(c.bytes);
        Utf8Watch watch;
        for (const char ch : c.bytes) {
            const auto byte = static_cast<unsigned char>(ch);
            watch.Feed(&byte, 1);
        }
        EXPECT_EQ(watch.IsUtf8Text(), c.valid) << testing::PrintToString(c.bytes);
    }
}

// What a copy stages: each location with the playlist's drive in front where it has none, up
// to its first NUL, with backslashes, one after another; the path a URI names; no stream and
// no device. ASCII runs and NULs on either side of an 8-byte word.
TEST(CopyText, StagesEachLocationUpToItsFirstNul) {
    using namespace std::string_literals;
    const struct {
        std::string location;
        std::u16string staged;
    } cases[] = {
        {"C:\\a.mp3", u"C:\\a.mp3"},
        {"music\\a.mp3", u"D:music\\a.mp3"},
        {"", u"D:"},
        {"C:\\abcd\0e"s, u"C:\\abcd"},
        {"C:\\abcde\0f"s, u"C:\\abcde"},
        {"C:\\music\\abcde\0f"s, u"C:\\music\\abcde"},
        {"\0C:\\a.mp3"s, u"D:"},
        {"C:\\abc\xC3\xA9.mp3", u"C:\\abc\u00E9.mp3"},
        {"C:\\abcd\xC3\xA9.mp3", u"C:\\abcd\u00E9.mp3"},
        {"C:\\music\\abcdefgh\xC3\xA9\0x"s, u"C:\\music\\abcdefgh\u00E9"},
        {"\xC3\xA9\\a.mp3", u"D:\u00E9\\a.mp3"},
        {"C:/music/a.mp3", u"C:\\music\\a.mp3"},
        {"file:///C:/a%20b%C3%A9.mp3", u"C:\\a b\u00E9.mp3"},
        {"file:///music/a.mp3", u"D:\\music\\a.mp3"},
        {"//server/share/a.mp3", u"\\\\server\\share\\a.mp3"},
        {"http://radio.example.org:8000/live", u"-"},
        {"\\\\.\\COM1", u"-"},
        {"file://./COM1", u"-"},
    };
    PlaylistStore store;
    store.Begin(u"D:\\lists\\a.m3u8");
    store.SetEncoding(TextEncoding::Utf8);
    std::u16string expected;
    for (const auto& c : cases) {
        ASSERT_TRUE(store.Append("", c.location));
        if (c.staged != u"-") expected += c.staged + u'\0';  // "-": left out
    }
    std::vector<char16_t> staged;
    std::size_t at = 0;
    for (std::size_t row = 0; row < store.Count(); ++row)
        if (store.CopyText(row, staged, at)) staged[at++] = 0;
    EXPECT_EQ(std::u16string(staged.data(), at), expected);
}

}  // namespace
}  // namespace sonvista
