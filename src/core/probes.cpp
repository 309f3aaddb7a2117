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

void ThreadedProbeRunner::Run(const std::function<void(RowFeed&)>& produce, const Test& test) {
    constexpr std::size_t kBatch = 32;
    const unsigned workers = std::max(workers_, 1u);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto fail = [&](std::exception_ptr error) {
        const std::lock_guard lock(failureMutex);
        if (!failure) failure = std::move(error);
        failed = true;
    };
    std::vector<std::thread> threads;
    // Each batch is claimed once, then waited for until its rows are published.
    std::function<void()> work;
    // More than one batch: the workers start. The calling thread joins them once it has
    // produced.
    Feed feed(
        kBatch,
        [&] {
            threads.reserve(workers - 1);
            for (unsigned i = 1; i < workers; ++i) {
                try {
                    threads.emplace_back(work);
                } catch (const std::system_error&) {
                    break;  // the threads there are do the work
                }
            }
        },
        kBatch * workers);
    work = [&] {
        try {
            for (;;) {
                if (failed.load(std::memory_order_relaxed)) return;
                const std::size_t from = next.fetch_add(kBatch);
                const std::size_t ready = feed.WaitFor(from + kBatch);
                if (from >= ready) return;  // every row is claimed
                test(from, std::min(ready, from + kBatch));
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
    for (std::thread& t : threads)
        t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace sonvista
