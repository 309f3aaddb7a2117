// Locations completed with the playlist's drive, and one cached icon per file type.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/playlist.h"
#include "support/fakes.h"
#include "support/latin1.h"
#include "support/memory_source.h"
#include "support/one_by_one.h"

namespace sonvista {
namespace {

using support::FileSet;
using support::Widen;

using Calls = std::vector<support::Shell::Call>;

// The shell adds 7 to the index it is handed, so that its passing shows.
constexpr unsigned kShellAdds = 7;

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
        FileSet probe;
        support::Shell icons(kShellAdds);
        std::u16string location = Widen(c.location);
        EXPECT_EQ(support::LookUp(cache, location, Widen(c.playlist), probe, icons), 0);
        EXPECT_EQ(location, Widen(c.listed)) << c.location;
        EXPECT_EQ(probe.asked, std::vector<std::u16string>{Widen(c.listed)});
    }
}

// Looks up a sequence of locations in one cache and gives the image indexes.
std::vector<int> Indexes(TypeIconCache& cache, FileSet& probe, support::Shell& icons,
                         const std::vector<std::string>& locations) {
    std::vector<int> out;
    for (const std::string& given : locations) {
        std::u16string location = Widen(given);
        out.push_back(support::LookUp(cache, location, u"C:\\list.m3u", probe, icons));
    }
    return out;
}

TEST(TypeCache, OneExtractionPerExactExtension) {
    FileSet probe({u"C:\\a\\x.mp3", u"C:\\b\\y.mp3", u"C:\\a\\x.MP3", u"C:\\x\\file.",
                   u"C:\\y\\other.", u"C:\\data\\notes", u"C:\\data\\more"});
    support::Shell icons(kShellAdds);
    TypeIconCache cache;
    EXPECT_EQ(
        Indexes(cache, probe, icons,
                {"C:\\a\\x.mp3", "C:\\b\\y.mp3", "C:\\missing.mp3", "C:\\a\\x.MP3", "C:\\x\\file.",
                 "C:\\y\\other.", "C:\\data\\notes", "C:\\data\\more", "C:\\b\\y.mp3"}),
        (std::vector<int>{1, 1, 0, 2, 3, 3, 4, 5, 1}));
    EXPECT_EQ(icons.calls, (Calls{{u"C:\\a\\x.mp3", 0},
                                  {u"C:\\a\\x.MP3", 7},
                                  {u"C:\\x\\file.", 14},
                                  {u"C:\\data\\notes", 21},
                                  {u"C:\\data\\more", 28}}));
    EXPECT_EQ(cache.ExtCount(), 5);
    EXPECT_EQ(cache.Slot(1), u"mp3");
    EXPECT_EQ(cache.Slot(2), u"MP3");
    EXPECT_EQ(cache.Slot(3), u"");
}

TEST(TypeCache, MissingFilesCacheNothing) {
    FileSet probe;
    support::Shell icons(kShellAdds);
    TypeIconCache cache;
    EXPECT_EQ(Indexes(cache, probe, icons, {"C:\\a.mp3", "rel.mp3"}), (std::vector<int>{0, 0}));
    EXPECT_EQ(cache.ExtCount(), 0);
    EXPECT_TRUE(icons.calls.empty());
}

TEST(TypeCache, IconIndexIsPassedOnFromLookupToLookup) {
    FileSet probe({u"C:\\a.mp3", u"C:\\b.txt", u"C:\\c.exe"});
    support::Shell icons(kShellAdds);
    TypeIconCache cache;
    Indexes(cache, probe, icons, {"C:\\a.mp3", "C:\\b.txt", "C:\\a.mp3", "C:\\c.exe"});
    EXPECT_EQ(icons.calls, (Calls{{u"C:\\a.mp3", 0}, {u"C:\\b.txt", 7}, {u"C:\\c.exe", 14}}));
    EXPECT_EQ(cache.TypeIconIndex, 21);
}

TEST(TypeCache, KeepsWorkingPastNinetyNineTypes) {
    std::set<std::u16string> files;
    std::vector<std::string> locations;
    for (int i = 1; i <= 150; ++i) {
        locations.push_back("C:\\f." + std::to_string(i));
        files.insert(Widen(locations.back()));
    }
    FileSet probe(files);
    support::Shell icons(kShellAdds);
    TypeIconCache cache;
    std::vector<int> expected;
    for (int i = 1; i <= 150; ++i)
        expected.push_back(i);
    EXPECT_EQ(Indexes(cache, probe, icons, locations), expected);
    EXPECT_EQ(Indexes(cache, probe, icons, {"C:\\f.100", "C:\\f.150"}),
              (std::vector<int>{100, 150}));
    ASSERT_EQ(icons.calls.size(), 150u);  // one image per slot, in slot order
    EXPECT_EQ(icons.calls[99].location, u"C:\\f.100");
}

// The cache outlives a playlist: a second load reuses the slots of the first.
TEST(TypeCache, SurvivesTheNextPlaylist) {
    FileSet probe({u"E:song.mp3", u"E:\\b\\two.mp3", u"E:\\c.ogg"});
    support::Shell icons(kShellAdds);
    TypeIconCache cache;
    PlaylistState state;
    PlaylistStore store;
    ThreadedCheckRunner runner;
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
    EXPECT_EQ(icons.calls.size(), 2u);
}

}  // namespace
}  // namespace sonvista
