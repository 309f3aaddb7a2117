#include "core/probes.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace sonvista {

void FolderListing::Add(std::u16string name, bool exists) {
    names_.insert_or_assign(std::move(name), exists);
}

std::optional<bool> FolderListing::Exists(std::u16string_view location,
                                          std::size_t folderLength) const {
    const std::u16string_view seen = UpToNul(location);
    if (seen.size() > longest_) return false;
    if (seen.size() <= folderLength) return std::nullopt;
    const std::u16string_view name = seen.substr(folderLength);
    // A trailing dot or space is dropped by the single test, and a pattern is searched for.
    if (name.back() == u'.' || name.back() == u' ' || HasPatternCharacter(name))
        return std::nullopt;
    const auto found = names_.find(name);
    if (found == names_.end()) return std::nullopt;
    return found->second;
}

unsigned ThreadedProbeRunner::DefaultWorkers() {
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
    std::function<void()> start_;
    const std::size_t wakeEvery_;
    std::atomic<std::size_t> ready_{0};
    std::atomic<int> waiting_{0};
    std::size_t woken_ = 0;  // the producer's own
    std::mutex mutex_;
    std::condition_variable wake_;
    bool closed_ = false;
};

}  // namespace

namespace {

// Starts more workers while the tests wait and more of them answer more rows per second: the
// rate since the last start must have risen by a quarter over the rate before it. The first
// rate is that of the workers the run began with, taken over kInterval at least. With a
// processor clock, an interval in which the process kept half the cores (one at least) busy
// ends the growth: the tests are working, not waiting.
class Growth {
  public:
    using Clock = std::chrono::steady_clock;

    Growth(unsigned maxWorkers, ThreadedProbeRunner::CpuClock cpu)
        : max_(maxWorkers),
          cpu_(cpu),
          busyCores_(std::max(1.0, 0.5 * std::thread::hardware_concurrency())),
          last_(Clock::now()),
          cpuAtLast_(cpu ? cpu() : 0.0) {}

    // A row answered.
    void Answered(std::size_t rows) noexcept {
        answered_.fetch_add(rows, std::memory_order_relaxed);
    }

    bool Stopped() const noexcept { return stopped_.load(std::memory_order_relaxed); }

    // After a batch whose tests waited: how many workers to start now (0 for none), with
    // `running` at work. `unclaimed` is how many rows no worker has taken yet; more workers than
    // that would find nothing. The caller serialises the calls.
    unsigned More(unsigned running, std::size_t unclaimed) {
        if (Stopped() || running >= max_ || unclaimed <= running) return 0;
        const Clock::time_point now = Clock::now();
        if (now - last_ < kInterval) return 0;
        const double seconds = std::chrono::duration<double>(now - last_).count();
        const std::size_t answered = answered_.load(std::memory_order_relaxed);
        const double rate = static_cast<double>(answered - answeredAtLast_) / seconds;
        const double cpu = cpu_ ? cpu_() : 0.0;
        if ((started_ && rate < rate_ * 1.25) || (cpu - cpuAtLast_) / seconds >= busyCores_) {
            stopped_.store(true, std::memory_order_relaxed);
            return 0;
        }
        started_ = true;
        rate_ = rate;
        last_ = now;
        answeredAtLast_ = answered;
        cpuAtLast_ = cpu;
        return std::min(running, max_ - running);
    }

  private:
    // Long enough for a few round trips of each worker.
    static constexpr std::chrono::milliseconds kInterval{20};
    std::atomic<std::size_t> answered_{0};
    std::atomic<bool> stopped_{false};
    const unsigned max_;
    const ThreadedProbeRunner::CpuClock cpu_;
    const double busyCores_;
    bool started_ = false;  // a start has been made
    Clock::time_point last_;
    std::size_t answeredAtLast_ = 0;
    double cpuAtLast_;
    double rate_ = 0;
};

}  // namespace

void ThreadedProbeRunner::Run(const std::function<void(RowFeed&)>& produce, const Test& test) {
    const unsigned workers = std::max(workers_, 1u);
    peak_.store(1, std::memory_order_relaxed);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto fail = [&](std::exception_ptr error) {
        const std::lock_guard lock(failureMutex);
        if (!failure) failure = std::move(error);
        failed = true;
    };
    Growth growth(maxWorkers_, cpu_);
    // The threads started, the calling one not among them; never more than fit, so that a
    // worker that starts another never moves those being joined.
    std::vector<std::thread> threads;
    threads.reserve(maxWorkers_);
    std::mutex threadsMutex;
    std::function<void()> work;
    // Starts `count` threads more; threadsMutex is held.
    auto startLocked = [&](unsigned count) {
        for (unsigned i = 0; i < count && threads.size() + 1 < maxWorkers_; ++i) {
            try {
                threads.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // the threads there are do the work
            }
        }
        const auto running = static_cast<unsigned>(threads.size() + 1);
        if (running > peak_.load(std::memory_order_relaxed))
            peak_.store(running, std::memory_order_relaxed);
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
    // After a batch whose tests waited: as many threads more as the growth asks for. A worker
    // that comes while another is starting threads goes back to its rows; waiting there would
    // count against the rate the next start is judged by.
    auto grow = [&] {
        if (growth.Stopped()) return;
        const std::unique_lock lock(threadsMutex, std::try_to_lock);
        if (!lock) return;
        const std::size_t claimed = next.load(std::memory_order_relaxed);
        const std::size_t published = feed.WaitFor(0);
        startLocked(growth.More(static_cast<unsigned>(threads.size() + 1),
                                published > claimed ? published - claimed : 0));
    };
    // Each batch is claimed once, then waited for until its rows are published.
    work = [&] {
        try {
            std::size_t size = 1;
            for (;;) {
                if (failed.load(std::memory_order_relaxed)) return;
                const std::size_t from = next.fetch_add(size);
                const std::size_t ready = feed.WaitFor(from + size);
                if (from >= ready) return;  // every row is claimed
                const std::size_t last = std::min(ready, from + size);
                const auto began = Growth::Clock::now();
                test(from, last);
                const auto took = Growth::Clock::now() - began;
                growth.Answered(last - from);
                if (took > kSlowTest * (last - from)) {
                    size = 1;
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
    if (failure) std::rethrow_exception(failure);
}

}  // namespace sonvista
