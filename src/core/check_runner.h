// The threads that run a load's existence checks while the playlist is still being read.
// Portable: what a check does is the caller's (see checks.h).
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <stop_token>

namespace sonvista {

// The rows of a load as the scan completes them.
class RowFeed {
  public:
    virtual ~RowFeed() = default;
    // Every row below `count` is complete and may be checked. Counts only grow.
    virtual void Publish(std::size_t count) = 0;
};

// How one run goes: when it stops, how many workers it starts with, and how many it reached.
struct CheckRun {
    // Once stop is requested, no batch is handed out any more; the checks already under way
    // end as they do.
    std::stop_token stop;
    // The workers to start with once there are rows enough; 0 for the runner's own number.
    unsigned startWorkers = 0;
    // Where the checks may ask, at any time, for at least so many workers (null: never); the
    // run starts them after a batch, as far as its budget goes.
    const std::atomic<unsigned>* wantWorkers = nullptr;
    // Filled in by the run: the most threads it had at work at once.
    unsigned peakWorkers = 0;
};

// Runs the existence checks of a load while its rows are still being read: produce(feed) runs
// on the calling thread and publishes the rows as it completes them; check(first, last) is
// called for the published rows in batches, every row in at most one batch (exactly one unless
// the run is stopped), on any thread and in any order. Run returns once produce has returned
// and every check has. An exception thrown by either comes out of Run.
class CheckRunner {
  public:
    using Check = std::function<void(std::size_t first, std::size_t last)>;
    virtual ~CheckRunner() = default;
    virtual void Run(const std::function<void(RowFeed&)>& produce, const Check& check,
                     CheckRun& run) = 0;
    // A run that is never stopped.
    void Run(const std::function<void(RowFeed&)>& produce, const Check& check) {
        CheckRun run;
        Run(produce, check, run);
    }
};

// Worker threads, the calling one among them once it has produced, taking the rows in batches.
// The workers start once there are rows enough to share. A batch grows from one row to kBatch
// while the checks are quick; when they wait (each takes more than kSlowCheck, as a round trip
// to a share does), the batches stay one row and more workers are started, as long as that
// raises the rows checked per second, up to kMaxWorkers. Where a thread's processor time can be
// read, checks that keep the workers busy on half the cores are working, not waiting: no worker
// more is started for them, since they would only queue for the cores.
//
// kMaxWorkers bounds the threads of all runs together, the calling threads included: the
// threads of a stopped run that are still inside a slow call count until they come back, so
// that run after run on a server that does not answer never piles up threads. A run whose
// budget is spent checks on its calling thread alone.
class ThreadedCheckRunner final : public CheckRunner {
  public:
    static constexpr std::size_t kBatch = 32;
    static constexpr unsigned kMaxWorkers = 64;
    static constexpr std::chrono::microseconds kSlowCheck{1000};
    // The processor time the calling thread has used so far, in seconds.
    using CpuClock = double (*)();

    explicit ThreadedCheckRunner(unsigned workers = DefaultWorkers(),
                                 unsigned maxWorkers = kMaxWorkers, CpuClock cpu = nullptr)
        : workers_(workers), maxWorkers_(std::max(workers, maxWorkers)), cpu_(cpu) {}
    using CheckRunner::Run;
    void Run(const std::function<void(RowFeed&)>& produce, const Check& check,
             CheckRun& run) override;
    unsigned Workers() const noexcept { return workers_; }
    // The most threads the last run to end had at work at once.
    unsigned PeakWorkers() const noexcept { return peak_.load(std::memory_order_relaxed); }
    // The threads of every run at work now, calling threads included.
    unsigned Live() const noexcept { return live_.load(std::memory_order_relaxed); }

    // Twice the cores, 4 to 16: a check of a local file is work in the process and scales with
    // the cores.
    static unsigned DefaultWorkers();

  private:
    // Takes a place for one thread more in the budget; false when it is spent.
    bool TakePlace() noexcept;

    const unsigned workers_;
    const unsigned maxWorkers_;
    const CpuClock cpu_;
    std::atomic<unsigned> peak_{0};
    std::atomic<unsigned> live_{0};
};

}  // namespace sonvista
