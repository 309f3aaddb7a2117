// The whole load (scan into the store, existence tests on worker threads, icons in file order)
// against the rules applied one entry after another, on the fuzz targets' seeds; and the
// missing-folder shortcut.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/playlist.h"
#include "core/store.h"
#include "support/eager_runner.h"
#include "support/fakes.h"
#include "support/latin1.h"
#include "support/literal_playlist.h"
#include "support/memory_source.h"
#include "support/one_by_one.h"

namespace sonvista {
namespace {

// Files that exist by a fixed rule, or by a table; asked from any thread. The table's names
// are found in any ASCII case, and so are its aliases (as short names are), but a listing of a
// folder gives the table's names only, as written.
class Files final : public FileChecker {
  public:
    bool Exists(const std::u16string& wide) override {
        ++asked;
        std::string location = support::Narrow(wide);
        if (const auto alias = aliases.find(Folded(location)); alias != aliases.end())
            location = alias->second;
        for (const auto& [name, exists] : table)
            if (Folded(name) == Folded(location)) return exists;
        return location.find_first_of("aA") != std::string::npos &&
               location.find("nope") == std::string::npos;
    }
    // Listing pays at once here: every folder with files enough is listed.
    std::chrono::microseconds ListingPaysAfter() const override {
        return std::chrono::microseconds(0);
    }
    std::unique_ptr<FolderListing> ListFolder(const std::u16string& wideFolder, std::size_t room,
                                              bool& tooMany) override {
        tooMany = false;
        if (!listing) return nullptr;
        ++listed;
        std::this_thread::sleep_for(listingTakes);
        const std::string folder = support::Narrow(wideFolder);
        auto out = std::make_unique<FolderListing>(260);
        for (const auto& [name, exists] : table) {
            if (Folded(name.substr(0, folder.size())) != Folded(folder) ||
                name.find_first_of("\\/", folder.size()) != std::string::npos)
                continue;
            if (out->Size() == room) {
                tooMany = true;
                return nullptr;
            }
            out->Add(support::Widen(name.substr(folder.size())), exists);
        }
        return out;
    }
    static std::string Folded(std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return s;
    }
    bool FolderMissing(const std::u16string& folder) override {
        ++foldersAsked;
        return support::Narrow(folder).find("nope") != std::string::npos;
    }
    std::map<std::string, bool> table;           // read only while a load runs
    std::map<std::string, std::string> aliases;  // folded location -> a table's name
    bool listing = true;
    std::chrono::milliseconds listingTakes{0};
    std::atomic<int> asked{0}, foldersAsked{0}, listed{0};
};

struct Listed {
    std::vector<support::Row> rows;
    std::vector<int> images;
    std::vector<support::Shell::Call> shellCalls;
    bool operator==(const Listed&) const = default;
};

void PrintTo(const Listed& l, std::ostream* os) {
    for (std::size_t i = 0; i < l.rows.size(); ++i)
        *os << "\n  " << testing::PrintToString(l.rows[i].name) << " "
            << testing::PrintToString(l.rows[i].location) << " " << l.images[i];
}

// The shell adds 7 to the index it is handed, so that its passing shows.
constexpr unsigned kShellAdds = 7;

// The rules one entry after another: the file's text as the scanner gets it, the literal
// reading, then each row's drive, existence and image in turn.
Listed OneByOne(const std::string& file, const std::string& path, FileChecker& files) {
    support::MemorySource source(file);
    const support::ScannedText text =
        support::TextForScanner(source, NamesUtf8Playlist(std::string_view(path)));
    TypeIconCache cache;
    support::Shell shell(kShellAdds);
    const support::Listing listing =
        support::ListOneByOne(text, support::Widen(path), files, shell, cache);
    Listed out;
    for (std::size_t i = 0; i < listing.rows.size(); ++i)
        out.rows.push_back({listing.rows[i].name, support::Narrow(listing.locations[i])});
    out.images = listing.images;
    out.shellCalls = shell.calls;
    return out;
}

Listed Piped(const std::string& bytes, const std::string& path, FileChecker& files,
             CheckRunner&& runner = ThreadedCheckRunner(8)) {
    TypeIconCache cache;
    support::Shell shell(kShellAdds);
    PlaylistState state;
    PlaylistStore store;
    support::MemorySource source(bytes);
    EXPECT_EQ(LoadPlaylist(source, support::Widen(path), state, cache, store, files, shell, runner),
              LoadResult::Done);
    Listed out;
    std::u16string location;
    for (std::size_t i = 0; i < store.Count(); ++i) {
        store.LocationText(i, location);
        out.rows.push_back({std::string(store.Name(i)), support::Narrow(location)});
        out.images.push_back(store.Image(i));
    }
    out.shellCalls = shell.calls;
    return out;
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::filesystem::path kCorpus = SONVISTA_FUZZ_CORPUS;

TEST(Pipeline, ListsWhatTheRulesOneByOneListOnTheScannerSeeds) {
    for (const auto& seed : std::filesystem::directory_iterator(kCorpus / "scanner")) {
        const std::string bytes = ReadAll(seed.path());
        Files files;
        EXPECT_EQ(Piped(bytes, "C:\\lists\\a.m3u", files),
                  OneByOne(bytes, "C:\\lists\\a.m3u", files))
            << seed.path().filename();
    }
}

// A resolver seed: the playlist's path, then records of a flags byte (bit 0: the file exists)
// and a location, all separated by CR. Its locations become the lines of a playlist.
TEST(Pipeline, ListsWhatTheRulesOneByOneListOnTheResolverSeeds) {
    for (const auto& seed : std::filesystem::directory_iterator(kCorpus / "resolver")) {
        std::string input = ReadAll(seed.path());
        std::vector<std::string> records;
        for (std::size_t cr; (cr = input.find('\r')) != std::string::npos; input.erase(0, cr + 1))
            records.push_back(input.substr(0, cr));
        records.push_back(input);
        const std::string path = records[0];
        Files files;
        std::string bytes;
        for (std::size_t i = 1; i < records.size(); ++i) {
            // A record is a flag byte and a location; an empty one is a missing empty location.
            const std::string& record = records[i];
            const std::string given = record.empty() ? record : record.substr(1);
            const bool exists = !record.empty() && (record[0] & 1) != 0;
            const bool hasDrive = given.size() >= 2 && given[1] == ':';
            files.table.emplace(hasDrive ? given : path.substr(0, 2) + given, exists);
            bytes += given + "\r\n";
        }
        EXPECT_EQ(Piped(bytes, path, files), OneByOne(bytes, path, files))
            << seed.path().filename();
    }
}

// Files whose names are ASCII, or hold "é" read as one character: the answer shows which
// encoding a location was read in.
class Accented final : public FileChecker {
  public:
    bool Exists(const std::u16string& location) override {
        return location.find(u'\u00E9') != std::u16string::npos ||
               std::all_of(location.begin(), location.end(), [](char16_t c) { return c < 0x80; });
    }
};

// Rows are tested while the file is still read, before its encoding may be known: each in the
// encoding the whole file turns out to have, whenever that is settled.
TEST(Pipeline, RowsTestedDuringTheScanAreReadInTheFilesEncoding) {
    // 150 rows each: ASCII; UTF-8 "é", with "é:" (a drive only in UTF-8) in every other one,
    // and now and then a "°" behind an escaped "é", which names a file only decoded, in either
    // encoding.
    std::string ascii, utf8;
    for (int i = 0; i < 150; ++i) {
        ascii += "C:\\a\\" + std::to_string(i) + ".mp3\r\n";
        utf8 += (i % 2 ? "\xC3\xA9:\\a"
                       : "C:\\\xC3\xA9"
                         "a\\") +
                std::to_string(i) + ".mp3\r\n";
        if (i % 5 == 0) utf8 += "C:\\x%C3%A9\xC2\xB0" + std::to_string(i) + ".mp3\r\n";
    }
    // More than the 64 KiB a file is read in at a time, so that rows are tested before what
    // follows is read.
    std::string longUtf8;
    while (longUtf8.size() <= 64 * 1024)
        longUtf8 += utf8;
    const struct {
        const char* what;
        std::string bytes;
        const char* path;
    } cases[] = {
        {"UTF-8, known at the end", ascii + longUtf8 + ascii, "C:\\x.m3u"},
        {"ANSI, known in the middle",
         longUtf8 +
             "\xE9"
             "a.mp3\r\n" +
             utf8 + ascii,
         "C:\\x.m3u"},
        {"ANSI, known at the end",
         ascii + utf8 +
             "\xE9"
             "a.mp3\r\n",
         "C:\\x.m3u"},
        {"UTF-8 by its mark", "\xEF\xBB\xBF" + utf8 + ascii, "C:\\x.m3u"},
        {"UTF-8 by its name",
         utf8 +
             "\xE9"
             "a.mp3\r\n" +
             utf8,
         "C:\\x.m3u8"},
    };
    for (const auto& c : cases) {
        Accented files;
        const Listed expected = OneByOne(c.bytes, c.path, files);
        EXPECT_EQ(Piped(c.bytes, c.path, files, support::EagerRunner()), expected) << c.what;
        EXPECT_EQ(Piped(c.bytes, c.path, files), expected) << c.what;
    }
}

TEST(Pipeline, AMissingFolderIsAskedAboutOnceNotForEachFile) {
    std::string bytes;
    for (int i = 0; i < 10000; ++i)
        bytes += "D:\\nope\\deep\\" + std::to_string(i) + ".mp3\r\n";
    bytes += "D:\\nope\\deep\\..\\x\\a.mp3\r\nD:\\have\\a.mp3\r\n";
    Files files;
    const Listed piped = Piped(bytes, "C:\\a.m3u", files);
    ASSERT_EQ(piped.rows.size(), 10002u);
    EXPECT_EQ(piped.images.back(), 1);  // other folders are asked as before
    // Each of the 8 workers may meet the folder before it is known to be missing.
    EXPECT_LE(files.asked, 8 + 2);
    EXPECT_LE(files.foldersAsked, 8 + 1);
    EXPECT_EQ(piped, OneByOne(bytes, "C:\\a.m3u", files));
}

// A folder with enough files in the playlist is listed once, and its files answered from the
// listing where it knows their names as written; every answer is the single test's.
TEST(Pipeline, AnswersFromAFoldersListingAreTheSingleTestsOwn) {
    Files files;
    std::string bytes;
    for (const char* folder : {"C:\\one\\", "C:\\two\\"}) {
        for (int i = 0; i < 12; ++i) {
            const std::string name = std::string(folder) + "Track " + std::to_string(i) + ".mp3";
            files.table[name] = i % 3 != 0;  // a third are directories, or have no DOS time
            bytes += name + "\r\n";
        }
        const std::string f = folder;
        files.table[f + "Long Name.mp3"] = true;
        files.aliases[Files::Folded(f + "LONGNA~1.MP3")] = f + "Long Name.mp3";
        bytes += f + "LONGNA~1.MP3\r\n" +  // its short name
                 f + "track 1.MP3\r\n" +   // another case
                 f + "Track 1.mp3.\r\n" +  // a trailing dot
                 f + "Track 1.mp?\r\n" +   // a pattern
                 f + "Nope.mp3\r\n" +      // not there: the rule says missing
                 f + "Track 4.mp3\r\n";    // again
    }
    const Listed expected = OneByOne(bytes, "C:\\a.m3u", files);
    files.asked = 0;
    EXPECT_EQ(Piped(bytes, "C:\\a.m3u", files), expected);
    EXPECT_GE(files.listed, 2);
    // Each folder: the files met before it is listed, and the six its listing cannot answer.
    EXPECT_LE(files.asked, 2 * (8 * 3 + 6));
    // A listing that takes a while: the tests that meet its folder meanwhile hand their rows
    // over to it.
    files.listingTakes = std::chrono::milliseconds(20);
    EXPECT_EQ(Piped(bytes, "C:\\a.m3u", files), expected);
    files.listingTakes = {};
    files.listing = false;
    EXPECT_EQ(Piped(bytes, "C:\\a.m3u", files), expected);
}

// Rows published in steps of every size, to runners of every size: each row is tested once,
// and none before it is published.
TEST(ThreadedCheckRunner, TestsEveryPublishedRowOnce) {
    const std::vector<std::vector<std::size_t>> publishes = {
        {}, {0}, {1}, {32}, {33}, {32, 32, 33}, {5, 100, 100, 4000}, {1000}};
    for (const unsigned workers : {1u, 4u, 16u}) {
        for (const auto& counts : publishes) {
            const std::size_t total = counts.empty() ? 0 : counts.back();
            std::vector<std::atomic<int>> tested(total);
            std::atomic<std::size_t> published{0};
            std::atomic<bool> early{false};
            ThreadedCheckRunner(workers).Run(
                [&](RowFeed& feed) {
                    for (const std::size_t count : counts) {
                        published = count;
                        feed.Publish(count);
                    }
                },
                [&](std::size_t first, std::size_t last) {
                    if (first >= last || last > published) early = true;
                    for (std::size_t row = first; row < last; ++row)
                        ++tested[row];
                });
            EXPECT_FALSE(early) << workers << " workers, " << total << " rows";
            for (std::size_t row = 0; row < total; ++row)
                ASSERT_EQ(tested[row], 1) << "row " << row << ", " << workers << " workers";
        }
    }
}

TEST(ThreadedCheckRunner, AFailureInTheTestsOrTheScanComesOutOfRun) {
    ThreadedCheckRunner runner(4);
    EXPECT_THROW(runner.Run([](RowFeed& feed) { feed.Publish(1000); },
                            [](std::size_t first, std::size_t last) {
                                if (first <= 500 && 500 < last) throw std::runtime_error("test");
                            }),
                 std::runtime_error);
    EXPECT_THROW(runner.Run(
                     [](RowFeed& feed) {
                         feed.Publish(1000);
                         throw std::runtime_error("scan");
                     },
                     [](std::size_t, std::size_t) {}),
                 std::runtime_error);
}

// Files as Files has them, each answer a little late, as on a share.
class SlowFiles final : public FileChecker {
  public:
    explicit SlowFiles(std::chrono::microseconds delay) : delay_(delay) {}
    bool Exists(const std::u16string& location) override {
        std::this_thread::sleep_for(delay_);
        ++asked;
        return files_.Exists(location);
    }
    bool FolderMissing(const std::u16string& folder) override {
        return files_.FolderMissing(folder);
    }
    std::atomic<int> asked{0};

  private:
    std::chrono::microseconds delay_;
    Files files_;
};

// The window's view of a load: it asks for the images of every row while the answers come in,
// giving a few rows their images at a time. A row shows "checking" until it shows its final
// image, and never anything else.
TEST(PlaylistLoad, ImagesShownWhileTheAnswersComeInAreTheFinalOnes) {
    std::vector<std::string> playlists;
    for (const auto& seed : std::filesystem::directory_iterator(kCorpus / "scanner"))
        playlists.push_back(ReadAll(seed.path()));
    std::string many;
    for (int i = 0; i < 3000; ++i)
        many += "C:\\" + std::string(i % 7 ? "a" : "b") + "\\" + std::to_string(i) +
                (i % 3 ? ".mp3" : ".ogg") + "\r\n";
    playlists.push_back(many);
    for (const std::string& bytes : playlists) {
        const auto files = std::make_shared<SlowFiles>(std::chrono::microseconds(20));
        const auto runner = std::make_shared<ThreadedCheckRunner>(8);
        PlaylistStore store;
        PlaylistState state;
        TypeIconCache cache;
        support::Shell shell(kShellAdds);
        support::MemorySource source(bytes);
        PlaylistLoad load(store, files, runner);
        ASSERT_EQ(load.Start(source, u"C:\\lists\\a.m3u", state), LoadResult::Done);
        std::vector<int> shown(store.Count(), kCheckingImage);
        const std::size_t step = std::max<std::size_t>(5, store.Count() / 64);
        bool changed = false;
        for (bool done = false; !done;) {
            const bool over = load.ChecksOver();
            done = over && load.AssignImages(cache, shell, step) == store.Count();
            for (std::size_t row = 0; row < store.Count(); ++row) {
                const int image = load.RowImage(row);
                if (shown[row] != kCheckingImage && image != shown[row]) changed = true;
                shown[row] = image;
            }
        }
        EXPECT_EQ(load.Checked(), store.Count());
        const Listed expected = OneByOne(bytes, "C:\\lists\\a.m3u", *files);
        for (std::size_t row = 0; row < store.Count(); ++row) {
            ASSERT_EQ(load.RowImage(row), expected.images[row]) << "row " << row;
            ASSERT_EQ(shown[row], expected.images[row]) << "row " << row;
        }
        EXPECT_FALSE(changed) << "a row showed an image it did not keep";
    }
}

// Every file exists, but each call waits until the test opens the gate (or 20 s pass): a
// server that does not answer.
class StuckFiles final : public FileChecker {
  public:
    bool Exists(const std::u16string&) override {
        std::unique_lock lock(mutex_);
        ++inside_;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return open_; });
        --inside_;
        return true;
    }
    // Waits until `calls` are inside, or 10 s.
    bool WaitInside(int calls) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return inside_ >= calls; });
    }
    void Open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int inside_ = 0;     // guarded by mutex_
    bool open_ = false;  // guarded by mutex_
};

// A cancel while every worker sits in a call returns at once; the calls that come back later
// write nothing the next load shows, and their threads end once they do.
TEST(PlaylistLoad, ACancelDuringSlowCallsReturnsAtOnceAndTheirResultsGoNowhere) {
    std::string bytes;
    for (int i = 0; i < 2000; ++i)
        bytes += "C:\\a\\" + std::to_string(i) + ".mp3\r\n";
    const auto stuck = std::make_shared<StuckFiles>();
    const auto runner = std::make_shared<ThreadedCheckRunner>(4);
    PlaylistStore store;
    PlaylistState state;
    TypeIconCache cache;
    support::Shell shell;
    PlaylistLoad load(store, stuck, runner);
    support::MemorySource source(bytes);
    ASSERT_EQ(load.Start(source, u"C:\\a.m3u", state), LoadResult::Done);
    ASSERT_TRUE(stuck->WaitInside(4));

    const auto began = std::chrono::steady_clock::now();
    load.Cancel();
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_LT(took, std::chrono::milliseconds(100));
    EXPECT_TRUE(load.ChecksOver());
    // The rows not checked keep "checking"; the others get their images.
    load.AssignImages(cache, shell, store.Count());
    EXPECT_EQ(load.Imaged(), store.Count());
    EXPECT_EQ(load.RowImage(store.Count() - 1), kCheckingImage);

    // The next load, through another checker that finds nothing, while the calls still wait.
    PlaylistLoad next(store, std::make_shared<support::NoFiles>(), runner);
    support::MemorySource again(bytes);
    ASSERT_EQ(next.Start(again, u"C:\\a.m3u", state), LoadResult::Done);
    next.WaitForChecks();
    stuck->Open();
    for (int i = 0; i < 2000 && runner->Live() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(runner->Live(), 0u) << "the stuck calls' threads ended";
    EXPECT_EQ(next.Checked(), store.Count());
    for (std::size_t row = 0; row < store.Count(); ++row) {
        ASSERT_TRUE(store.Checked(row)) << "row " << row;
        ASSERT_FALSE(store.Exists(row)) << "row " << row;
    }
}

// A playlist on a share: each single check waits; a listing answers a folder's files at once.
// Notes which folders were listed.
class Share final : public FileChecker {
  public:
    // `listingPays`: the checker's word on when a listing pays.
    Share(std::chrono::microseconds wait, std::chrono::microseconds listingPays)
        : wait_(wait), listingPays_(listingPays) {}
    bool Exists(const std::u16string&) override {
        std::this_thread::sleep_for(wait_);
        return true;
    }
    std::chrono::microseconds ListingPaysAfter() const override { return listingPays_; }
    std::unique_ptr<FolderListing> ListFolder(const std::u16string& folder, std::size_t,
                                              bool& tooMany) override {
        tooMany = false;
        {
            const std::lock_guard lock(mutex_);
            listed.push_back(support::Narrow(folder));
        }
        auto listing = std::make_unique<FolderListing>(260);
        for (int i = 0; i < 8; ++i)
            listing->Add(support::Widen(std::to_string(i) + ".mp3"), true);
        return listing;
    }
    std::vector<std::string> Listed() {
        const std::lock_guard lock(mutex_);
        return listed;
    }

  private:
    const std::chrono::microseconds wait_, listingPays_;
    std::mutex mutex_;
    std::vector<std::string> listed;  // guarded by mutex_
};

// Once a volume's checks are seen to wait on a server, each later folder on it is listed from its
// second file, in this load and the session's next (a folder of one file is checked as it is);
// other volumes keep their own rule, and so does a disk whose checks only took a listing's pay (a
// local disk on a busy machine). Each row is a batch of its own, as when checks wait.
TEST(PlaylistLoad, AVolumeLearntSlowListsItsNextFoldersAtOnce) {
    const auto share =
        std::make_shared<Share>(std::chrono::milliseconds(3), std::chrono::microseconds(250));
    const auto runner = std::make_shared<support::EagerRunner>(1);
    const auto volumes = std::make_shared<SlowVolumes>();
    PlaylistStore store;
    PlaylistState state;
    PlaylistLoad load(store, share, runner, volumes);
    std::string first;
    for (int i = 0; i < 8; ++i)
        first += "S:\\one\\" + std::to_string(i) + ".mp3\r\n";
    first += "s:\\two\\0.mp3\r\ns:\\two\\1.mp3\r\nS:\\alone\\0.mp3\r\n";
    support::MemorySource source(first);
    load.Start(source, u"C:\\lists\\a.m3u", state);
    load.WaitForChecks();
    EXPECT_EQ(share->Listed(), (std::vector<std::string>{"S:\\one\\", "s:\\two\\"}));
    EXPECT_TRUE(volumes->Slow(u"S:"));

    support::MemorySource second(
        "S:\\three\\0.mp3\r\nS:\\three\\1.mp3\r\nD:\\four\\0.mp3\r\nD:\\four\\1.mp3\r\n");
    load.Start(second, u"C:\\lists\\b.m3u", state);
    load.WaitForChecks();
    EXPECT_EQ(share->Listed(), (std::vector<std::string>{"S:\\one\\", "s:\\two\\", "S:\\three\\"}));
    EXPECT_EQ(load.Checked(), 4u);

    // Checks that answer at once, from a checker that says a listing always pays.
    const auto busyDisk =
        std::make_shared<Share>(std::chrono::microseconds(0), std::chrono::microseconds(0));
    const auto session = std::make_shared<SlowVolumes>();
    PlaylistLoad local(store, busyDisk, runner, session);
    support::MemorySource third(first);
    local.Start(third, u"C:\\lists\\a.m3u", state);
    local.WaitForChecks();
    EXPECT_EQ(busyDisk->Listed(), std::vector<std::string>{"S:\\one\\"});
    EXPECT_FALSE(session->Slow(u"S:"));
}

TEST(VolumeOf, IsTheDriveOrTheShareInCapitals) {
    const struct {
        std::u16string_view folder, volume;
    } cases[] = {
        {u"c:\\music\\", u"C:"},
        {u"C:", u"C:"},
        {u"\\\\nas\\Music\\a\\", u"\\\\NAS\\MUSIC"},
        {u"//nas/music/", u"\\\\NAS\\MUSIC"},
        {u"\\\\?\\UNC\\nas\\music\\a\\", u"\\\\NAS\\MUSIC"},
        {u"\\\\?\\d:\\a\\", u"D:"},
        {u"\\\\nas\\", u""},
        {u"\\\\.\\pipe\\", u""},
        {u"music\\", u""},
        {u"\\music\\", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VolumeOf(c.folder), c.volume) << support::Narrow(std::u16string(c.folder));
}

// Tests that wait get more workers. Quick ones do not; nor do tests that wait their turn at one
// thing (a server that answers one call at a time), where more workers would only queue; nor
// tests whose threads' clocks say they worked all the time, keeping the cores busy.
TEST(ThreadedCheckRunner, StartsMoreWorkersOnlyWhileTheyAnswerMore) {
    enum Kind { kSleeps, kOneAtATime, kWorks };
    const struct {
        std::chrono::microseconds delay;
        Kind kind;
        std::size_t rows;
        unsigned atLeast, atMost;
    } cases[] = {
        {std::chrono::microseconds(0), kSleeps, 100000, 1, 4},
        {std::chrono::microseconds(3000), kSleeps, 3000, 16, ThreadedCheckRunner::kMaxWorkers},
        // One try, then no more.
        {std::chrono::microseconds(1500), kOneAtATime, 200, 4, 8},
        {std::chrono::microseconds(2000), kWorks, 400, 1, 4},
    };
    // A thread's clock that counts all its time as work, as a thread that computes shows it:
    // whatever else the machine does, four such workers keep at least one core busy.
    const ThreadedCheckRunner::CpuClock allWork = [] {
        thread_local const auto first = std::chrono::steady_clock::now();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
    };
    for (const auto& c : cases) {
        std::mutex server;
        ThreadedCheckRunner runner(4, ThreadedCheckRunner::kMaxWorkers,
                                   c.kind == kWorks ? allWork : nullptr);
        runner.Run([&](RowFeed& feed) { feed.Publish(c.rows); },
                   [&](std::size_t first, std::size_t last) {
                       std::unique_lock turn(server, std::defer_lock);
                       if (c.kind == kOneAtATime) turn.lock();
                       std::this_thread::sleep_for(c.delay * (last - first));
                   });
        EXPECT_GE(runner.PeakWorkers(), c.atLeast) << c.delay.count() << " us a test";
        EXPECT_LE(runner.PeakWorkers(), c.atMost) << c.delay.count() << " us a test";
    }
}

TEST(FolderOf, IsWhatTheSystemSeesUpToTheLastSeparator) {
    const struct {
        std::string location;
        const char* folder;
    } cases[] = {
        {"C:\\a\\b.mp3", "C:\\a\\"},
        {"C:/a/b.mp3", "C:/a/"},
        {"\\\\srv\\share\\a.mp3", "\\\\srv\\share\\"},
        {"C:a.mp3", ""},
        {"\\a.mp3", ""},
        {"\\\\a.mp3", ""},
        {"C:\\a\\.\\b.mp3", ""},
        {"C:\\a \\b.mp3", ""},
        {"C:\\a*\\b.mp3", ""},
        {"C:\\a\\*.mp3", "C:\\a\\"},
        {std::string("C:\\a\\b\0\\c.mp3", 13), "C:\\a\\"},
        // Longer than any path the system takes: a line of megabytes is no folder.
        {"C:\\" + std::string(40000, 'a') + "\\b.mp3", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(support::Narrow(FolderOf(support::Widen(c.location))), c.folder)
            << testing::PrintToString(c.location);
}

}  // namespace
}  // namespace sonvista
