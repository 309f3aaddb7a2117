// Any playlist path and any locations, as the lines of a playlist, through the whole load: the
// scan into the store, the existence checks on a runner and the type images. The file system is
// made of the texts that lookups of its rows one after another ask about (support/one_by_one.h),
// each existing as its record's flags say; its folders are reported missing where no file in
// them exists, and listed now and then, now and then refusing. The rows, their locations and
// images and the shell's calls must be those of the lookups one after another, with the texts
// decoded in the encoding the load chose, and the load asks about no text such lookups do not
// (those of the rows read as UTF-8 while the encoding is open included). (A playlist that starts
// with a byte-order mark is the text target's business.)
//
// Every load starts a thread of its own, so this target is the slow one: it is run with short
// inputs (see CMakeLists.txt). The runner is the input's choice: one that checks the rows on the
// calling thread in an order drawn from the input, far from file order, or ThreadedCheckRunner
// with one to three workers.
//
// Input (fuzz/records.h): the first record's flags: bit 0, the playlist lies on another machine
// (what FileChecker::OnNetwork answers); bits 1 and 2, the runner: 0 the one on the calling
// thread, else ThreadedCheckRunner with that many workers. A location's flags: bit 0, the text a
// lookup asks about first exists; bit 1, the second (the percent-decoded one) exists.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/check_runner.h"
#include "core/checks.h"
#include "core/paths.h"
#include "core/playlist.h"
#include "core/store.h"
#include "core/text.h"
#include "fuzz_check.h"
#include "records.h"
#include "support/fakes.h"
#include "support/literal_playlist.h"
#include "support/memory_source.h"
#include "support/one_by_one.h"

namespace sonvista {
namespace {

using fuzz::Check;
using fuzz::CheckAsked;

// A file system of the texts the lookups one after another ask about. It is built by such
// lookups, each given its record's flags: a text met for the first time exists as bit 0 says
// for a lookup's first question, bit 1 for its second; a text met again answers as before.
// Once built it answers from what it holds and notes every question: those of the lookups of
// the rows as a file still open to UTF-8 reads them apart, the others with the rest. A folder
// is reported missing when no existing file is in it, and the input's hash says so.
class Files final : public FileChecker {
  public:
    enum class Mode { Build, AsUtf8, Serve };
    bool Exists(const std::u16string& location) override {
        CheckAsked(location, onNetwork);
        if (mode == Mode::Build)
            return known.emplace(location, (flags >> questions++ & 1) != 0).first->second;
        {
            const std::lock_guard lock(noting);  // the runner's threads ask side by side
            (mode == Mode::AsUtf8 ? asUtf8 : asked).insert(location);
        }
        const auto found = known.find(location);
        return found != known.end() && found->second;
    }
    bool FolderMissing(const std::u16string& folder) override {
        Check(!folder.empty() && FolderOf(folder) == folder, "asked about no folder");
        return (std::hash<std::u16string>{}(folder) ^ salt) % 3 != 0 && !full.count(folder);
    }
    bool OnNetwork(const std::u16string&) override { return onNetwork; }
    // A folder's known files as written, unless the input's hash says it holds too many or
    // cannot be listed. A folder with a location whose text goes on after a NUL is not listed:
    // the system would see two such texts as one file, where this file system tells them apart.
    std::chrono::microseconds ListingPaysAfter() const override {
        return std::chrono::microseconds(0);
    }
    std::unique_ptr<FolderListing> ListFolder(const std::u16string& folder, std::size_t room,
                                              bool& tooMany) override {
        Check(!folder.empty() && FolderOf(folder) == folder, "listed no folder");
        const std::size_t hash = std::hash<std::u16string>{}(folder) ^ salt;
        tooMany = hash % 5 == 0;
        if (tooMany || hash % 7 == 0 || FolderMissing(folder)) return nullptr;
        auto listing = std::make_unique<FolderListing>(std::u16string::npos);
        for (const auto& [location, exists] : known) {
            if (FolderOf(location) != folder) continue;
            if (UpToNul(location).size() != location.size()) return nullptr;
            if (listing->Size() == room) {
                tooMany = true;
                return nullptr;
            }
            listing->Add(location.substr(folder.size()), exists);
        }
        return listing;
    }
    Mode mode = Mode::Build;
    unsigned flags = 0, questions = 0;  // while it is built: the lookup's
    std::unordered_map<std::u16string, bool> known;
    std::unordered_set<std::u16string> full;  // the folders of existing files
    std::unordered_set<std::u16string> asUtf8, asked;
    std::mutex noting;
    std::size_t salt = 0;
    bool onNetwork = false;
};

// Checks the rows in an order drawn from `seed`: some as soon as they are published, as one
// batch (every third publish), the rest one by one once all are, in a rotation, every other
// row first, reversed or not, so results come far from file order. Never stopped.
class Shuffled final : public CheckRunner {
  public:
    explicit Shuffled(std::size_t seed) : seed_(seed) {}
    using CheckRunner::Run;
    void Run(const std::function<void(RowFeed&)>& produce, const Check& check,
             CheckRun& run) override {
        run.peakWorkers = 1;
        struct Recorded final : RowFeed {
            Recorded(std::size_t s, const Check& c) : seed(s), check(c) {}
            void Publish(std::size_t c) override {
                fuzz::Check(c >= count, "a published count went down");
                if (++publishes % 3 == seed % 3 && c > count) CheckRows(count, c);
                count = c;
            }
            void CheckRows(std::size_t first, std::size_t last) {
                if (done.size() < last) done.resize(last);
                for (std::size_t row = first; row < last; ++row) {
                    fuzz::Check(!done[row], "a row checked twice");
                    done[row] = true;
                }
                check(first, last);
            }
            std::size_t seed;
            const CheckRunner::Check& check;
            std::size_t count = 0, publishes = 0;
            std::vector<bool> done;
        } feed(seed_, check);
        produce(feed);
        const std::size_t count = feed.count;
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < count; ++i)
            order.push_back((i + seed_) % count);
        std::stable_partition(order.begin(), order.end(),
                              [&](std::size_t row) { return row % 2 == (seed_ >> 8) % 2; });
        if (seed_ & 1) std::reverse(order.begin(), order.end());
        feed.done.resize(count);
        for (const std::size_t row : order)
            if (!feed.done[row]) feed.CheckRows(row, row + 1);
    }

  private:
    std::size_t seed_;
};

// The load of `source` into `store`, on the runner `runnerFlags` names: the one place this
// target makes a load and its runner.
LoadResult Load(unsigned runnerFlags, std::size_t seed, ByteSource& source,
                std::u16string_view path, PlaylistState& state, TypeIconCache& cache,
                PlaylistStore& store, FileChecker& files, TypeIcons& icons) {
    if (runnerFlags == 0) {
        Shuffled runner(seed);
        return LoadPlaylist(source, path, state, cache, store, files, icons, runner);
    }
    ThreadedCheckRunner runner(runnerFlags, runnerFlags);
    return LoadPlaylist(source, path, state, cache, store, files, icons, runner);
}

}  // namespace
}  // namespace sonvista

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sonvista;
    using fuzz::FlagsOf;
    using fuzz::TextOf;
    fuzz::Records records(data, size);
    const std::string playlistRecord = records.Next();
    const bool onNetwork = (FlagsOf(playlistRecord) & 1) != 0;
    const unsigned runnerFlags = FlagsOf(playlistRecord) >> 1 & 3;
    const std::string playlistPath = TextOf(playlistRecord);
    const std::u16string widePath = support::Widen(playlistPath);

    // The whole load over the same locations, one per line, in the encoding the file's text
    // gets.
    std::string playlist;
    // A location's bytes: the flags of the first record that holds it as a line (an LF in a
    // record ends a line too).
    std::unordered_map<std::string, unsigned> flagsOf;
    while (!records.Done()) {
        const std::string record = records.Next();
        const std::string lines = TextOf(record);
        for (std::size_t at = 0, lf; at <= lines.size(); at = lf + 1) {
            lf = std::min(lines.size(), lines.find('\n', at));
            flagsOf.emplace(lines.substr(at, lf - at), FlagsOf(record));
        }
        playlist += lines + "\r\n";
    }
    support::MemorySource file(playlist);
    const support::ScannedText text =
        support::TextForScanner(file, NamesUtf8Playlist(std::string_view(playlistPath)));
    // Only a byte-order mark makes the text the scanner gets another than the file's.
    if (text.bytes != playlist) return 0;
    const support::Literal literal = support::Literal::Of(playlist, "");

    // The files: what the lookups one after another ask about, each existing as the flags of
    // its row's record say. While the file's encoding is open the load may check a row as it
    // reads in UTF-8: what such lookups ask is noted too.
    Files files;
    files.onNetwork = onNetwork;
    auto lookUpEach = [&](Files::Mode mode, TextEncoding encoding) {
        files.mode = mode;
        TypeIconCache apart;
        support::Shell icons;
        for (const support::Row& row : literal.rows) {
            const auto known = flagsOf.find(row.location);
            files.flags = known == flagsOf.end() ? 0 : known->second;
            files.questions = 0;
            std::u16string location = support::Decoded(row.location, encoding);
            support::LookUp(apart, location, widePath, files, icons);
        }
    };
    lookUpEach(Files::Mode::Build, text.encoding);
    if (text.encoding != TextEncoding::Utf8) lookUpEach(Files::Mode::AsUtf8, TextEncoding::Utf8);
    files.mode = Files::Mode::Serve;
    for (const auto& [location, exists] : files.known)
        if (exists) files.full.insert(std::u16string(FolderOf(location)));
    files.salt =
        std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(data), size));

    // The shell: each new type's file and the index it was handed are noted, and it adds 3.
    TypeIconCache oneByOne;
    support::Shell shellOneByOne(3);
    const support::Listing expected =
        support::ListOneByOne(text, widePath, files, shellOneByOne, oneByOne);

    TypeIconCache piped;
    support::Shell shellPiped(3);
    PlaylistState state;
    PlaylistStore store;
    support::MemorySource source(playlist);
    Check(Load(runnerFlags, files.salt, source, widePath, state, piped, store, files, shellPiped) ==
              LoadResult::Done,
          "the load stopped");
    Check(store.Encoding() == text.encoding, "another encoding");
    Check(store.Count() == expected.rows.size(), "another number of rows");
    std::u16string location;
    for (std::size_t i = 0; i < store.Count() && i < expected.rows.size(); ++i) {
        store.LocationText(i, location);
        Check(store.Name(i) == expected.rows[i].name, "a row's name differs");
        Check(location == expected.locations[i], "a row's location differs");
        Check(store.Image(i) == expected.images[i], "a row's image differs");
    }
    Check(shellPiped.calls == shellOneByOne.calls, "the shell was asked otherwise");
    for (const std::u16string& question : files.asked)
        Check(files.known.count(question) || files.asUtf8.count(question),
              "the load asked about a text no lookup of its rows asks about");
    Check(piped.TypeIconIndex == oneByOne.TypeIconIndex, "another icon index left");
    return 0;
}
