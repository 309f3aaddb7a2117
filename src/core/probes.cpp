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
// rate since the last start must have risen by a quarter over the rate before it.
class Growth {
  public:
    using Clock = std::chrono::steady_clock;

    Growth(unsigned workers, unsigned maxWorkers) : workers_(workers), max_(maxWorkers) {}

    // A row answered.
    void Answered(std::size_t rows) noexcept {
        answered_.fetch_add(rows, std::memory_order_relaxed);
    }

    // After a batch whose tests waited: how many workers to start now (0 for none). `unclaimed`
    // is how many rows no worker has taken yet; more workers than that would find nothing.
    unsigned More(std::size_t unclaimed) {
        if (stopped_.load(std::memory_order_relaxed)) return 0;
        const std::lock_guard lock(mutex_);
        const Clock::time_point now = Clock::now();
        if (workers_ >= max_ || unclaimed <= workers_) return 0;
        if (started_ && now - last_ < kInterval) return 0;
        const std::size_t answered = answered_.load(std::memory_order_relaxed);
        const double rate = started_ ? static_cast<double>(answered - answeredAtLast_) /
                                           std::chrono::duration<double>(now - last_).count()
                                     : 0.0;
        if (started_ && rate < rate_ * 1.25) {
            stopped_.store(true, std::memory_order_relaxed);
            return 0;
        }
        started_ = true;
        rate_ = rate;
        last_ = now;
        answeredAtLast_ = answered;
        const unsigned more = std::min(workers_, max_ - workers_);
        workers_ += more;
        return more;
    }

  private:
    // Long enough for a few round trips of each worker.
    static constexpr std::chrono::milliseconds kInterval{20};
    std::atomic<std::size_t> answered_{0};
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    unsigned workers_;
    const unsigned max_;
    bool started_ = false;
    Clock::time_point last_{};
    std::size_t answeredAtLast_ = 0;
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
    Growth growth(workers, maxWorkers_);
    // The threads started, the calling one not among them; never more than fit, so that a
    // worker that starts another never moves those being joined.
    std::vector<std::thread> threads;
    threads.reserve(maxWorkers_);
    std::mutex threadsMutex;
    std::function<void()> work;
    auto start = [&](unsigned count) {
        const std::lock_guard lock(threadsMutex);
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
        kBatch, [&] { start(workers - 1); }, kBatch * workers);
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
                    const std::size_t claimed = next.load(std::memory_order_relaxed);
                    const std::size_t published = feed.WaitFor(0);
                    if (const unsigned more =
                            growth.More(published > claimed ? published - claimed : 0))
                        start(more);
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
