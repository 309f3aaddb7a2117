// The existence test of a playlist's locations and the threads that run it while the playlist is
// still read. Portable: the system's test comes in through FileChecker.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/paths.h"

namespace sonvista {

// A folder's entries as one listing of it gave them: each name exactly as the folder holds it,
// and whether it is a file that exists by the existence test's rule.
class FolderListing {
  public:
    // `longest`: a location longer than this (up to its first NUL) is one the system's single
    // test refuses, and so does the listing.
    explicit FolderListing(std::size_t longest) noexcept : longest_(longest) {}
    void Add(std::u16string name, bool exists);
    std::size_t Size() const noexcept { return names_.size(); }
    // For a location whose folder (FolderOf) is the listed one, `folderLength` units long:
    // whether it names an existing file, when the listing knows its name exactly as written;
    // nothing when it cannot tell (a short name, a name in another case, one the system would
    // change or take as a pattern), and the file is tested alone.
    std::optional<bool> Exists(std::u16string_view location, std::size_t folderLength) const;

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view s) const noexcept {
            return std::hash<std::u16string_view>{}(s);
        }
    };
    std::size_t longest_;
    std::unordered_map<std::u16string, bool, Hash, std::equal_to<>> names_;
};

// Whether a location names an existing file (wildcards match; a directory does not count;
// nor does a file whose last-write time is not an MS-DOS date). Asked from several threads at
// once. Locations are UTF-16, as the system's wide calls take them.
class FileChecker {
  public:
    virtual ~FileChecker() = default;
    virtual bool Exists(const std::u16string& location) = 0;
    // Whether `folder` (a location up to and including its last separator) surely does not
    // exist, so that nothing in it does. Asked at most a few times per folder and load, once a
    // file in it was found missing; "not sure" is false.
    virtual bool FolderMissing(const std::u16string& folder) {
        (void)folder;
        return false;
    }
    // Whether `path` (a playlist's full path) lies on another machine: a network path, or a
    // drive the system reports as remote. Only then are the network paths in it tested.
    virtual bool OnNetwork(const std::u16string& path) { return KindOf(path) == PathKind::Network; }
    // How long a single test must take for a listing of its folder to pay: tests that wait on
    // the storage (a share's round trip) rather than compute. A file on a local disk is
    // answered within tens of microseconds, and there a listing, which Wine makes by looking at
    // every entry of the folder (at every one of a huge folder before the first), costs more
    // than it saves.
    virtual std::chrono::microseconds ListingPaysAfter() const {
        return std::chrono::microseconds(250);
    }
    // Lists `folder` (as FolderMissing takes it) in one go, when it holds at most `room`
    // entries; nothing when it cannot be listed, and `tooMany` says whether that was for its
    // size. Its files are then tested one by one.
    virtual std::unique_ptr<FolderListing> ListFolder(const std::u16string& folder,
                                                      std::size_t room, bool& tooMany) {
        (void)folder, (void)room;
        tooMany = false;
        return nullptr;
    }
};

// The rows of a load as the scan completes them.
class RowFeed {
  public:
    virtual ~RowFeed() = default;
    // Every row below `count` is complete and may be tested. Counts only grow.
    virtual void Publish(std::size_t count) = 0;
};

// Runs the existence tests of a load while its rows are still being read: produce(feed) runs
// on the calling thread and publishes the rows as it completes them; test(first, last) is
// called for the published rows in batches, every row in exactly one batch, on any thread and
// in any order. Run returns once produce has returned and every test has. An exception thrown
// by either comes out of Run.
class CheckRunner {
  public:
    using Test = std::function<void(std::size_t first, std::size_t last)>;
    virtual ~CheckRunner() = default;
    virtual void Run(const std::function<void(RowFeed&)>& produce, const Test& test) = 0;
};

// Worker threads, the calling one among them once it has produced, taking the rows in batches.
// The workers start once there are rows enough to share. A batch grows from one row to
// kBatch while the tests are quick; when they wait (each takes more than kSlowTest, as a
// round trip to a share does), the batches stay one row and more workers are started, as
// long as that raises the rows answered per second, up to kMaxWorkers. Where a thread's
// processor time can be read, tests that keep the workers busy on half the cores are working,
// not waiting: no worker more is started for them, since they would only queue for the cores.
class ThreadedCheckRunner final : public CheckRunner {
  public:
    static constexpr std::size_t kBatch = 32;
    static constexpr unsigned kMaxWorkers = 64;
    static constexpr std::chrono::microseconds kSlowTest{1000};
    // The processor time the calling thread has used so far, in seconds.
    using CpuClock = double (*)();

    explicit ThreadedCheckRunner(unsigned workers = DefaultWorkers(),
                                 unsigned maxWorkers = kMaxWorkers, CpuClock cpu = nullptr)
        : workers_(workers), maxWorkers_(std::max(workers, maxWorkers)), cpu_(cpu) {}
    void Run(const std::function<void(RowFeed&)>& produce, const Test& test) override;
    unsigned Workers() const noexcept { return workers_; }
    // The most threads the last Run had at work at once.
    unsigned PeakWorkers() const noexcept { return peak_.load(std::memory_order_relaxed); }

    // Twice the cores, 4 to 16: a test of a local file is work in the process and scales with
    // the cores.
    static unsigned DefaultWorkers();

  private:
    unsigned workers_;
    unsigned maxWorkers_;
    CpuClock cpu_;
    std::atomic<unsigned> peak_{0};
};

}  // namespace sonvista
