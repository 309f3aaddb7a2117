#include "core/check_runner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace sonvista {

unsigned ThreadedCheckRunner::DefaultWorkers() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(2 * cores, 4u, 16u);
}

namespace {

// The rows published so far, for the workers to wait on. A publish wakes waiting workers only
// once a batch for each of them has come, or at the end: waking a thread is a trip through
// the system.
class Feed final : public RowFeed {
  public:
    // `start` is called once more than `startAbove` rows are published.
    Feed(std::size_t startAbove, std::function<void()> start, std::size_t wakeEvery)
        : startAbove_(startAbove), start_(std::move(start)), wakeEvery_(wakeEvery) {}

    void Publish(std::size_t count) override {
        ready_.store(count, std::memory_order_seq_cst);
        if (start_ && count > startAbove_) std::exchange(start_, nullptr)();
        if (count - woken_ >= wakeEvery_ && waiting_.load(std::memory_order_seq_cst) != 0) {
            woken_ = count;
            const std::lock_guard lock(mutex_);
            wake_.notify_all();
        }
    }

    void Close() {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        wake_.notify_all();
    }

    // Waits until `want` rows are published or no more will be; returns how many are.
    std::size_t WaitFor(std::size_t want) {
        std::size_t ready = ready_.load(std::memory_order_seq_cst);
        if (ready >= want) return ready;
        std::unique_lock lock(mutex_);
        waiting_.fetch_add(1, std::memory_order_seq_cst);
        wake_.wait(lock, [&] {
            ready = ready_.load(std::memory_order_seq_cst);
            return ready >= want || closed_;
        });
        waiting_.fetch_sub(1, std::memory_order_relaxed);
        return ready;
    }

  private:
    const std::size_t startAbove_;
    std::function<void()> start_;  // the producer's own
    const std::size_t wakeEvery_;
    // Read by every worker without the lock; a waiting worker looks again under it.
    std::atomic<std::size_t> ready_{0};
    std::atomic<int> waiting_{0};
    std::size_t woken_ = 0;  // the producer's own
    std::mutex mutex_;
    std::condition_variable wake_;
    bool closed_ = false;  // guarded by mutex_
};

}  // namespace

namespace {

// Starts more workers while the checks wait and more of them check more rows per second: the
// rate since the last start must have risen by a quarter over the rate before it. The first
// rate is that of the workers the run began with, over an interval that begins once they are
// at work and the checks have turned out slow. Where the workers' processor time is known, an
// interval in which they kept half the cores (one at least) busy ends the growth: the checks
// are working, not waiting.
class Growth {
  public:
    using Clock = std::chrono::steady_clock;

    explicit Growth(unsigned maxWorkers)
        : max_(maxWorkers),
          busyCores_(std::max(1.0, 0.5 * std::thread::hardware_concurrency())),
          last_(Clock::now()) {}

    // A row checked.
    void Checked(std::size_t rows) noexcept { checked_.fetch_add(rows, std::memory_order_relaxed); }
    // A worker's processor time since it last told.
    void Worked(double seconds) noexcept {
        const auto ns = static_cast<std::uint64_t>(std::max(0.0, seconds) * 1e9);
        workedNs_.fetch_add(ns, std::memory_order_relaxed);
    }

    bool Stopped() const noexcept { return stopped_.load(std::memory_order_relaxed); }
    // A worker thread started (the calling thread is not counted) is at work.
    void Began() noexcept { begun_.fetch_add(1, std::memory_order_relaxed); }

    // After a batch whose checks waited: how many workers to start now (0 for none), with
    // `running` at work. `unclaimed` is how many rows no worker has taken yet; more workers than
    // that would find nothing. The caller serialises the calls.
    unsigned More(unsigned running, std::size_t unclaimed) {
        if (Stopped() || running >= max_ || unclaimed <= running) return 0;
        const Clock::time_point now = Clock::now();
        const std::size_t checked = checked_.load(std::memory_order_relaxed);
        const std::uint64_t worked = workedNs_.load(std::memory_order_relaxed);
        if (!measuring_ || begun_.load(std::memory_order_relaxed) + 1 < running) {
            // An interval begins once the workers started are at work, with rows to check: the
            // time before it held the reading of the first rows, or threads being started.
            measuring_ = begun_.load(std::memory_order_relaxed) + 1 >= running;
            Mark(now, checked, worked);
            return 0;
        }
        if (now - last_ < kInterval) return 0;
        const double seconds = std::chrono::duration<double>(now - last_).count();
        const double rate = static_cast<double>(checked - checkedAtLast_) / seconds;
        const double busy = static_cast<double>(worked - workedAtLast_) / 1e9 / seconds;
        if ((started_ && rate < rate_ * 1.25) || busy >= busyCores_) {
            stopped_.store(true, std::memory_order_relaxed);
            return 0;
        }
        started_ = true;
        rate_ = rate;
        measuring_ = false;  // the next interval begins once the new workers are at work
        return std::min(running, max_ - running);
    }

  private:
    void Mark(Clock::time_point now, std::size_t checked, std::uint64_t worked) {
        last_ = now;
        checkedAtLast_ = checked;
        workedAtLast_ = worked;
    }

    // Long enough for a few round trips of each worker.
    static constexpr std::chrono::milliseconds kInterval{20};
    // Counted by every worker, without a lock.
    std::atomic<std::size_t> checked_{0};
    std::atomic<std::uint64_t> workedNs_{0};
    std::atomic<bool> stopped_{false};
    std::atomic<unsigned> begun_{0};
    const unsigned max_;
    const double busyCores_;
    // Guarded by the runner's lock of its threads, which every caller of More holds:
    bool measuring_ = false;  // an interval has begun
    bool started_ = false;    // a start has been made
    Clock::time_point last_;
    std::size_t checkedAtLast_ = 0;
    std::uint64_t workedAtLast_ = 0;
    double rate_ = 0;
};

}  // namespace

bool ThreadedCheckRunner::TakePlace() noexcept {
    unsigned live = live_.load(std::memory_order_relaxed);
    do {
        if (live >= maxWorkers_) return false;
    } while (!live_.compare_exchange_weak(live, live + 1, std::memory_order_relaxed));
    return true;
}

void ThreadedCheckRunner::Run(const std::function<void(RowFeed&)>& produce, const Check& check,
                              CheckRun& run) {
    // The calling thread counts against the budget too, though it runs whatever the budget.
    live_.fetch_add(1, std::memory_order_relaxed);
    const unsigned workers = std::max(run.startWorkers ? run.startWorkers : workers_, 1u);
    const std::stop_token stop = run.stop;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex failureMutex;
    std::exception_ptr failure;  // guarded by failureMutex
    auto fail = [&](std::exception_ptr error) {
        const std::lock_guard lock(failureMutex);
        if (!failure) failure = std::move(error);
        failed = true;
    };
    Growth growth(maxWorkers_);
    // The threads started, the calling one not among them; never more than fit, so that a
    // worker that starts another never moves those being joined. Guarded by threadsMutex. None
    // leaves before the end, so their count is also the most the run had at once.
    std::vector<std::thread> threads;
    threads.reserve(maxWorkers_);
    std::mutex threadsMutex;
    // threads.size(), for the workers to read without the lock.
    std::atomic<unsigned> threadsStarted{0};
    std::function<void()> work;
    // Starts `count` threads more, as far as the budget has room; threadsMutex is held.
    auto startLocked = [&](unsigned count) {
        for (unsigned i = 0; i < count && threads.size() + 1 < maxWorkers_; ++i) {
            if (stop.stop_requested() || !TakePlace()) break;
            try {
                threads.emplace_back([&] {
                    growth.Began();
                    work();
                    live_.fetch_sub(1, std::memory_order_relaxed);
                });
            } catch (const std::system_error&) {
                live_.fetch_sub(1, std::memory_order_relaxed);
                break;  // the threads there are do the work
            }
        }
        threadsStarted.store(static_cast<unsigned>(threads.size()), std::memory_order_relaxed);
    };
    // More than one batch: the workers start. The calling thread joins them once it has
    // produced.
    Feed feed(
        kBatch,
        [&] {
            const std::lock_guard lock(threadsMutex);
            startLocked(workers - 1);
        },
        kBatch * workers);
    // A stop wakes the workers waiting for rows: none is handed out any more.
    const std::stop_callback onStop(stop, [&] { feed.Close(); });
    // After a batch whose checks waited: as many threads more as the growth asks for. A worker
    // that comes while another is starting threads goes back to its rows; waiting there would
    // count against the rate the next start is judged by.
    auto grow = [&] {
        if (growth.Stopped()) return;
        const std::unique_lock lock(threadsMutex, std::try_to_lock);
        if (!lock) return;
        // While a stopped run's threads are still at work, this run starts no more of its own:
        // they end in moments, unless a call holds them, and each thread holds its memory.
        if (live_.load(std::memory_order_relaxed) > threads.size() + 1) return;
        const std::size_t claimed = next.load(std::memory_order_relaxed);
        const std::size_t published = feed.WaitFor(0);
        startLocked(growth.More(static_cast<unsigned>(threads.size() + 1),
                                published > claimed ? published - claimed : 0));
    };
    // The checks asked for `want` workers: as many threads more as that takes.
    auto startWanted = [&](unsigned want) {
        const std::unique_lock lock(threadsMutex, std::try_to_lock);
        if (!lock) return;
        const auto running = static_cast<unsigned>(threads.size() + 1);
        if (want > running) startLocked(want - running);
    };
    // Each batch is claimed once, then waited for until its rows are published.
    work = [&] {
        try {
            std::size_t size = 1;
            // This thread's processor time when it last told the growth; read from its first
            // slow batch on, so that quick checks never pay for the reading.
            double cpuMark = -1;
            for (;;) {
                if (failed.load(std::memory_order_relaxed) || stop.stop_requested()) return;
                const std::size_t from = next.fetch_add(size);
                const std::size_t ready = feed.WaitFor(from + size);
                if (from >= ready || stop.stop_requested()) return;  // every row is claimed
                const std::size_t last = std::min(ready, from + size);
                const auto began = Growth::Clock::now();
                check(from, last);
                const auto took = Growth::Clock::now() - began;
                growth.Checked(last - from);
                if (run.wantWorkers) {
                    const unsigned want = run.wantWorkers->load(std::memory_order_relaxed);
                    if (want > threadsStarted.load(std::memory_order_relaxed) + 1)
                        startWanted(want);
                }
                if (took > kSlowCheck * (last - from)) {
                    size = 1;
                    if (cpu_ && !growth.Stopped()) {
                        const double cpu = cpu_();
                        if (cpuMark >= 0) growth.Worked(cpu - cpuMark);
                        cpuMark = cpu;
                    }
                    grow();
                } else {
                    size = std::min(size * 2, kBatch);
                }
            }
        } catch (...) {
            fail(std::current_exception());
        }
    };
    try {
        produce(feed);
    } catch (...) {
        fail(std::current_exception());
    }
    feed.Close();
    work();
    // A worker may start others until it has no more rows; every thread that could is among
    // those joined before the count is read again.
    for (std::size_t i = 0;; ++i) {
        std::thread* thread = nullptr;
        {
            const std::lock_guard lock(threadsMutex);
            if (i >= threads.size()) break;
            thread = &threads[i];
        }
        thread->join();
    }
    live_.fetch_sub(1, std::memory_order_relaxed);
    run.peakWorkers = threadsStarted.load(std::memory_order_relaxed) + 1;
    peak_.store(run.peakWorkers, std::memory_order_relaxed);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace sonvista
