// The existence test of a playlist's locations and the threads that run it while the playlist is
// still read. Portable: the system's test comes in through FileProbe.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "core/paths.h"

namespace sonvista {

// Whether a location names an existing file (wildcards match; a directory does not count;
// nor does a file whose last-write time is not an MS-DOS date). Asked from several threads at
// once. Locations are UTF-16, as the system's wide calls take them.
class FileProbe {
  public:
    virtual ~FileProbe() = default;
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
class ProbeRunner {
  public:
    using Test = std::function<void(std::size_t first, std::size_t last)>;
    virtual ~ProbeRunner() = default;
    virtual void Run(const std::function<void(RowFeed&)>& produce, const Test& test) = 0;
};

// Worker threads, the calling one among them once it has produced, taking the rows in batches.
// The workers start once there are rows enough to share. A batch grows from one row to
// kBatch while the tests are quick; when they wait (each takes more than kSlowTest, as a
// round trip to a share does), the batches stay one row and more workers are started, as
// long as that raises the rows answered per second, up to kMaxWorkers.
class ThreadedProbeRunner final : public ProbeRunner {
  public:
    static constexpr std::size_t kBatch = 32;
    static constexpr unsigned kMaxWorkers = 64;
    static constexpr std::chrono::microseconds kSlowTest{1000};

    explicit ThreadedProbeRunner(unsigned workers = DefaultWorkers(),
                                 unsigned maxWorkers = kMaxWorkers)
        : workers_(workers), maxWorkers_(std::max(workers, maxWorkers)) {}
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
    std::atomic<unsigned> peak_{0};
};

}  // namespace sonvista
