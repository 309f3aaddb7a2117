// The playlist scanner: bytes in, rows out.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/playlist.h"
#include "support/latin1.h"
#include "support/literal_playlist.h"

namespace sonvista {
namespace support {
void PrintTo(const Row& r, std::ostream* os) {
    *os << '{' << testing::PrintToString(r.name) << ", " << testing::PrintToString(r.location)
        << '}';
}
}  // namespace support

namespace {

// Delivers the bytes at most `chunk` at a time, so every rule is also tried across the
// boundaries of the reader's blocks.
class MemorySource final : public ByteSource {
  public:
    MemorySource(std::string bytes, std::size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}
    std::size_t Read(unsigned char* buffer, std::size_t size) override {
        EXPECT_FALSE(closed) << "read after close";
        const std::size_t n = std::min({size, chunk_, bytes_.size() - pos_});
        bytes_.copy(reinterpret_cast<char*>(buffer), n, pos_);
        pos_ += n;
        return n;
    }
    void Close() override {
        EXPECT_FALSE(closed) << "closed twice";
        closed = true;
    }
    bool closed = false;

  private:
    std::string bytes_;
    std::size_t chunk_;
    std::size_t pos_ = 0;
};

using support::Literal;
using support::Row;

// Every file exists and nothing has a drive to add: the rows show the scanner alone.
class NoFiles final : public FileProbe {
  public:
    bool Exists(const std::u16string&) override { return false; }
};
class NoIcons final : public TypeIcons {
  public:
    void AppendIconFor(const std::u16string&, std::uint16_t&) override { ADD_FAILURE(); }
};

struct Loaded {
    std::vector<Row> rows;
    PlaylistState state;
};

// The playlist is on "C:" so that rows without a drive get exactly that prefix.
Loaded Load(const std::string& bytes, std::size_t chunk, PlaylistState state = {}) {
    MemorySource source(bytes, chunk);
    PlaylistStore store;
    NoFiles probe;
    NoIcons icons;
    TypeIconCache cache;
    ThreadedProbeRunner runner;
    EXPECT_EQ(LoadPlaylist(source, u"C:\\lists\\a.m3u", state, cache, store, probe, icons, runner),
              LoadResult::Done);
    EXPECT_TRUE(source.closed) << "the file must be closed when reading ends";
    std::vector<Row> rows;
    std::u16string location;
    for (std::size_t i = 0; i < store.Count(); ++i) {
        store.LocationText(i, location);
        rows.push_back({std::string(store.Name(i)), support::Narrow(location)});
    }
    return {rows, state};
}

struct ScanCase {
    const char* label;
    std::string bytes;
    std::vector<Row> rows;
};

const ScanCase kScanCases[] = {
    {"empty_file", "", {}},
    {"header_only", "#EXTM3U\r\n", {}},
    {"two_entries_second_by_flush",
     "#EXTINF:1,One\r\nC:\\a.mp3\r\n#EXTINF:2,Two\r\nC:\\b.mp3\r\n",
     {{"One", "C:\\a.mp3"}, {"Two", "C:\\b.mp3"}}},
    {"last_line_without_line_end",
     "C:\\a.mp3\r\nC:\\b.mp3",
     {{"", "C:\\a.mp3"}, {"", "C:\\b.mp3"}}},
    {"short_last_line_dropped", "C:\\a.mp3\r\nabc\r\n", {{"", "C:\\a.mp3"}}},
    {"short_last_line_no_crlf_dropped", "C:\\a.mp3\r\nabc", {{"", "C:\\a.mp3"}}},
    {"four_chars_listed_at_end", "abcd", {{"", "C:abcd"}}},
    {"short_line_listed_when_a_byte_follows", "abc\r\nx", {{"", "C:abc"}}},
    {"short_line_listed_before_final_empty_line", "abc\r\n\r\n", {{"", "C:abc"}}},
    {"short_line_with_lone_cr_then_byte", "abc\rx", {{"", "C:abc"}}},
    {"blank_line_takes_pending_name",
     "#EXTINF:1,Gap\r\n\r\nC:\\b.mp3\r\n",
     {{"Gap", "C:"}, {"", "C:\\b.mp3"}}},
    // The mark is not part of the first line, which is a comment line as usual.
    {"utf8_bom_is_not_part_of_the_first_line",
     "\xEF\xBB\xBF#EXTM3U\r\nC:\\a.mp3\r\n",
     {{"", "C:\\a.mp3"}}},
    {"header_text_after_comma_prefixes_first_name",
     "#EXTM3U x=1,y\r\n#EXTINF:3,Song\r\nC:\\a.mp3\r\n",
     {{"ySong", "C:\\a.mp3"}}},
    {"later_commas_belong_to_name",
     "#EXTINF:215,Artist, Title\r\nC:\\a.mp3\r\n",
     {{"Artist, Title", "C:\\a.mp3"}}},
    {"comment_without_comma_adds_nothing", "#EXTINF:215\r\nC:\\a.mp3\r\n", {{"", "C:\\a.mp3"}}},
    {"names_concatenate", "#A,x\r\n#B,y\r\nC:\\a.mp3\r\n", {{"xy", "C:\\a.mp3"}}},
    {"hash_itself_is_never_a_comma", "#,x\r\nC:\\a.mp3\r\n", {{"x", "C:\\a.mp3"}}},
    {"lf_only_file_starting_with_hash", "#EXTM3U\n#EXTINF:1,a\nC:\\a.mp3\n", {}},
    {"lf_only_file_is_one_location", "C:\\a.mp3\nC:\\b.mp3\n", {{"", "C:\\a.mp3\nC:\\b.mp3\n"}}},
    {"lf_in_name_kept_after_comma_dropped_before",
     "#A\n,b\nc\r\nC:\\a.mp3\r\n",
     {{"b\nc", "C:\\a.mp3"}}},
    {"second_lf_starts_next_line",
     "C:\\a.mp3\r\n\nC:\\b.mp3\r\n",
     {{"", "C:\\a.mp3"}, {"", "C:\nC:\\b.mp3"}}},
    {"bytes_as_they_are",
     std::string("  C:\\A B.MP3 \t\0\xFF\r\n", 18) + "x",
     {{"", "C:" + std::string("  C:\\A B.MP3 \t\0\xFF", 16)}}},
    {"comment_cut_off_by_end_of_file", "C:\\a.mp3\r\n#EXTINF:1,Tail", {{"", "C:\\a.mp3"}}},
    {"drive_only_when_second_char_is_colon",
     "x:\r\n\\\\srv\\s\\a.mp3\r\n.\r\n",
     {{"", "x:"}, {"", "C:\\\\srv\\s\\a.mp3"}}},
};

void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.label;
}

class ScanTest : public testing::TestWithParam<std::tuple<ScanCase, std::size_t>> {};

TEST_P(ScanTest, GivesRowsInFileOrder) {
    const auto& [c, chunk] = GetParam();
    EXPECT_EQ(Load(c.bytes, chunk).rows, c.rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanTest,
                         testing::Combine(testing::ValuesIn(kScanCases),
                                          testing::Values(1u, 2u, 3u, 65536u)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).label) + "_chunk" +
                                    std::to_string(std::get<1>(test.param));
                         });

TEST(ScanState, ShortCutOffEntryKeepsItsTextsUntilTheNextLoad) {
    const Loaded first = Load("#EXTINF:1,Name\r\nabc\r\n", 65536);
    EXPECT_TRUE(first.rows.empty());
    EXPECT_EQ(first.state.EntryLocation, "abc");
    EXPECT_EQ(first.state.EntryName, "Name");
    EXPECT_EQ(first.state.BytesRead, 0u);

    // The next load starts from empty texts, so nothing of the old entry leaks into it.
    const Loaded second = Load("C:\\a.mp3\r\n", 65536, first.state);
    EXPECT_EQ(second.rows, (std::vector<Row>{{"", "C:\\a.mp3"}}));
    EXPECT_TRUE(second.state.EntryLocation.empty());
    EXPECT_TRUE(second.state.EntryName.empty());
    EXPECT_EQ(second.state.PlaylistPath, u"C:\\lists\\a.m3u");
}

TEST(ScanState, OneLineOf100MBIsOneLocation) {
    std::string big(100u << 20, 'x');
    const Loaded loaded = Load(big, 65536);
    ASSERT_EQ(loaded.rows.size(), 1u);
    EXPECT_EQ(loaded.rows[0].location.size(), big.size() + 2);  // with the "C:" in front
}

// The scanner must give the same rows and leave the same texts as the literal rules, for any
// bytes.
TEST(ScanState, AgreesWithTheLiteralRulesOnRandomBytes) {
    const char alphabet[] = {'#', ',', '\r', '\n', 'a', 'b', ':', '.', '\0', '\xE9'};
    std::mt19937 rng(20261215);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes(rng() % 40, ' ');
        for (char& ch : bytes)
            ch = alphabet[rng() % sizeof alphabet];
        Literal literal;
        literal.bytes = bytes;
        literal.Run();
        const std::size_t chunk = 1 + rng() % 5;
        const Loaded loaded = Load(bytes, chunk);
        ASSERT_EQ(loaded.rows, literal.rows) << testing::PrintToString(bytes) << " chunk " << chunk;
        ASSERT_EQ(loaded.state.EntryLocation, literal.location) << testing::PrintToString(bytes);
        ASSERT_EQ(loaded.state.EntryName, literal.name) << testing::PrintToString(bytes);
    }
}

}  // namespace
}  // namespace sonvista
