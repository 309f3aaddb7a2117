// The playlist scanner: bytes in, rows out.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/playlist.h"
#include "support/fakes.h"
#include "support/latin1.h"
#include "support/literal_playlist.h"
#include "support/memory_source.h"
#include "support/scan_cases.h"

namespace sonvista {
namespace support {
void PrintTo(const Row& r, std::ostream* os) {
    *os << '{' << testing::PrintToString(r.name) << ", " << testing::PrintToString(r.location)
        << '}';
}
void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.label;
}
}  // namespace support

namespace {

using support::kScanCases;
using support::Literal;
using support::MemorySource;
using support::Row;
using support::ScanCase;

struct Loaded {
    std::vector<Row> rows;
    PlaylistState state;
};

// The playlist is on "C:" so that rows without a drive get exactly that prefix. The bytes come
// at most `chunk` at a time, so every rule is also tried across the reader's blocks.
Loaded Load(const std::string& bytes, std::size_t chunk, PlaylistState state = {}) {
    MemorySource source(bytes, chunk);
    PlaylistStore store;
    // No file exists, so no icon is ever asked for.
    support::NoFiles probe;
    support::Shell icons;
    TypeIconCache cache;
    ThreadedCheckRunner runner;
    EXPECT_EQ(LoadPlaylist(source, u"C:\\lists\\a.m3u", state, cache, store, probe, icons, runner),
              LoadResult::Done);
    EXPECT_TRUE(icons.calls.empty());
    EXPECT_EQ(source.closes, 1) << "the file must be closed once when reading ends";
    EXPECT_FALSE(source.readAfterClose);
    std::vector<Row> rows;
    std::u16string location;
    for (std::size_t i = 0; i < store.Count(); ++i) {
        store.LocationText(i, location);
        rows.push_back({std::string(store.Name(i)), support::Narrow(location)});
    }
    return {rows, state};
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

    // The next load starts from empty texts, so nothing of the old entry leaks into it.
    const Loaded second = Load("C:\\a.mp3\r\n", 65536, first.state);
    EXPECT_EQ(second.rows, (std::vector<Row>{{"", "C:\\a.mp3"}}));
    EXPECT_TRUE(second.state.EntryLocation.empty());
    EXPECT_TRUE(second.state.EntryName.empty());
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
    const char alphabet[] = {'#', ',', '\r', '\n', 'a', 'b', ':', '.', '\0', '\xE9', ' ', '\t'};
    std::mt19937 rng(20261215);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes(rng() % 40, ' ');
        for (char& ch : bytes)
            ch = alphabet[rng() % sizeof alphabet];
        const Literal literal = Literal::Of(bytes);
        const std::size_t chunk = 1 + rng() % 5;
        const Loaded loaded = Load(bytes, chunk);
        ASSERT_EQ(loaded.rows, literal.rows) << testing::PrintToString(bytes) << " chunk " << chunk;
        ASSERT_EQ(loaded.state.EntryLocation, literal.location) << testing::PrintToString(bytes);
        ASSERT_EQ(loaded.state.EntryName, literal.name) << testing::PrintToString(bytes);
    }
}

}  // namespace
}  // namespace sonvista
