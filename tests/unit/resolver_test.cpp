// Locations completed with the playlist's drive, and one cached icon per file type.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/playlist.h"
#include "support/latin1.h"
#include "support/memory_source.h"

namespace sonvista {
namespace {

using support::Narrow;
using support::Widen;

class SetOfFiles final : public FileProbe {
  public:
    explicit SetOfFiles(std::set<std::string> files) : files_(std::move(files)) {}
    bool Exists(const std::u16string& location) override {
        asked.push_back(Narrow(location));
        return files_.count(Narrow(location)) != 0;
    }
    std::vector<std::string> asked;

  private:
    std::set<std::string> files_;
};

// Counts extractions; the "shell" bumps the index it is handed, so its passing is visible.
class CountingIcons final : public TypeIcons {
  public:
    void AppendIconFor(const std::u16string& location, std::uint16_t& iconIndex) override {
        extracted.push_back(Narrow(location));
        indexesSeen.push_back(iconIndex);
        iconIndex = static_cast<std::uint16_t>(iconIndex + 7);
    }
    std::vector<std::string> extracted;
    std::vector<std::uint16_t> indexesSeen;
};

TEST(Extension, IsWhatFollowsTheLastDot) {
    const struct {
        const char* location;
        const char* extension;
    } cases[] = {
        {"C:\\a\\x.mp3", "mp3"},
        {"C:\\a.b\\readme", "b\\readme"},
        {"C:\\data\\notes", "C:\\data\\notes"},
        {"C:\\x\\file.", ""},
        {"", ""},
        {"a.tar.gz", "gz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypeIconCache::ExtensionOf(Widen(c.location)), Widen(c.extension)) << c.location;
}

TEST(Drive, IsTakenFromThePlaylistWhenTheLocationHasNone) {
    const struct {
        const char* playlist;
        const char* location;
        const char* listed;
    } cases[] = {
        {"D:\\lists\\a.m3u", "music\\a.mp3", "D:music\\a.mp3"},
        {"D:\\lists\\a.m3u", "\\music\\a.mp3", "D:\\music\\a.mp3"},
        {"D:\\lists\\a.m3u", "", "D:"},
        {"D:\\lists\\a.m3u", "x", "D:x"},
        {"E:\\a.m3u", "song.mp3", "E:song.mp3"},
        {"\\\\server\\share\\list.m3u", "a.mp3", "\\\\a.mp3"},
        {"D:\\lists\\a.m3u", "C:\\a.mp3", "C:\\a.mp3"},
        {"D:\\lists\\a.m3u", "z:", "z:"},
    };
    for (const auto& c : cases) {
        TypeIconCache cache;
        SetOfFiles probe({});
        CountingIcons icons;
        std::u16string location = Widen(c.location);
        EXPECT_EQ(cache.GetIconIndex(location, Widen(c.playlist), probe, icons), 0);
        EXPECT_EQ(Narrow(location), c.listed) << c.location;
        EXPECT_EQ(probe.asked, std::vector<std::string>{c.listed});
    }
}

// Looks up a sequence of locations in one cache and gives the image indexes.
std::vector<int> Indexes(TypeIconCache& cache, SetOfFiles& probe, CountingIcons& icons,
                         const std::vector<std::string>& locations) {
    std::vector<int> out;
    for (const std::string& given : locations) {
        std::u16string location = Widen(given);
        out.push_back(cache.GetIconIndex(location, u"C:\\list.m3u", probe, icons));
    }
    return out;
}

TEST(TypeCache, OneExtractionPerExactExtension) {
    SetOfFiles probe({"C:\\a\\x.mp3", "C:\\b\\y.mp3", "C:\\a\\x.MP3", "C:\\x\\file.",
                      "C:\\y\\other.", "C:\\data\\notes", "C:\\data\\more"});
    CountingIcons icons;
    TypeIconCache cache;
    EXPECT_EQ(
        Indexes(cache, probe, icons,
                {"C:\\a\\x.mp3", "C:\\b\\y.mp3", "C:\\missing.mp3", "C:\\a\\x.MP3", "C:\\x\\file.",
                 "C:\\y\\other.", "C:\\data\\notes", "C:\\data\\more", "C:\\b\\y.mp3"}),
        (std::vector<int>{1, 1, 0, 2, 3, 3, 4, 5, 1}));
    EXPECT_EQ(icons.extracted,
              (std::vector<std::string>{"C:\\a\\x.mp3", "C:\\a\\x.MP3", "C:\\x\\file.",
                                        "C:\\data\\notes", "C:\\data\\more"}));
    EXPECT_EQ(cache.ExtCount(), 5);
    EXPECT_EQ(cache.Slot(1), u"mp3");
    EXPECT_EQ(cache.Slot(2), u"MP3");
    EXPECT_EQ(cache.Slot(3), u"");
}

TEST(TypeCache, MissingFilesCacheNothing) {
    SetOfFiles probe({});
    CountingIcons icons;
    TypeIconCache cache;
    EXPECT_EQ(Indexes(cache, probe, icons, {"C:\\a.mp3", "rel.mp3"}), (std::vector<int>{0, 0}));
    EXPECT_EQ(cache.ExtCount(), 0);
    EXPECT_TRUE(icons.extracted.empty());
}

TEST(TypeCache, IconIndexIsPassedOnFromLookupToLookup) {
    SetOfFiles probe({"C:\\a.mp3", "C:\\b.txt", "C:\\c.exe"});
    CountingIcons icons;
    TypeIconCache cache;
    Indexes(cache, probe, icons, {"C:\\a.mp3", "C:\\b.txt", "C:\\a.mp3", "C:\\c.exe"});
    EXPECT_EQ(icons.indexesSeen, (std::vector<std::uint16_t>{0, 7, 14}));
    EXPECT_EQ(cache.TypeIconIndex, 21);
}

TEST(TypeCache, KeepsWorkingPastNinetyNineTypes) {
    std::set<std::string> files;
    std::vector<std::string> locations;
    for (int i = 1; i <= 150; ++i) {
        locations.push_back("C:\\f." + std::to_string(i));
        files.insert(locations.back());
    }
    SetOfFiles probe(files);
    CountingIcons icons;
    TypeIconCache cache;
    std::vector<int> expected;
    for (int i = 1; i <= 150; ++i)
        expected.push_back(i);
    EXPECT_EQ(Indexes(cache, probe, icons, locations), expected);
    EXPECT_EQ(Indexes(cache, probe, icons, {"C:\\f.100", "C:\\f.150"}),
              (std::vector<int>{100, 150}));
    EXPECT_EQ(icons.extracted.size(), 150u);  // one image per slot, in slot order
    EXPECT_EQ(icons.extracted[99], "C:\\f.100");
}

// The cache outlives a playlist: a second load reuses the slots of the first.
TEST(TypeCache, SurvivesTheNextPlaylist) {
    SetOfFiles probe({"E:song.mp3", "E:\\b\\two.mp3", "E:\\c.ogg"});
    CountingIcons icons;
    TypeIconCache cache;
    PlaylistState state;
    PlaylistStore store;
    ThreadedProbeRunner runner;
    support::MemorySource one("song.mp3\r\n");
    LoadPlaylist(one, u"E:\\lists\\one.m3u", state, cache, store, probe, icons, runner);
    ASSERT_EQ(store.Count(), 1u);
    EXPECT_EQ(store.Image(0), 1);
    std::u16string location;
    store.LocationText(0, location);
    EXPECT_EQ(location, u"E:song.mp3");
    support::MemorySource two("E:\\c.ogg\r\nE:\\b\\two.mp3\r\n");
    LoadPlaylist(two, u"E:\\lists\\two.m3u", state, cache, store, probe, icons, runner);
    ASSERT_EQ(store.Count(), 2u);
    EXPECT_EQ(store.Image(0), 2);
    EXPECT_EQ(store.Image(1), 1);
    EXPECT_EQ(icons.extracted.size(), 2u);
}

}  // namespace
}  // namespace sonvista
