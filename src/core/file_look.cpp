#include "core/file_look.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>

#include "core/check_runner.h"
#include "core/name_order.h"

namespace sonvista {

std::vector<std::u16string> TopFolders(std::vector<std::u16string> folders) {
    std::vector<std::u16string> folded;
    for (std::u16string& folder : folders) {
        std::replace(folder.begin(), folder.end(), u'/', u'\\');
        while (folder.size() > 1 && folder.back() == u'\\')
            folder.pop_back();
        if (folder.size() == 2 && folder[1] == u':') folder += u'\\';  // a drive's root
        folded.push_back(folder);
        FoldCase(folded.back().data(), folded.back().size());
    }
    // Whether folder `a` is folder `b` or lies inside it.
    auto within = [&](std::size_t a, std::size_t b) {
        const std::u16string_view inner = folded[a], outer = folded[b];
        if (!inner.starts_with(outer)) return false;
        return inner.size() == outer.size() || outer.back() == u'\\' ||
               inner[outer.size()] == u'\\';
    };
    std::vector<std::u16string> tops;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (folders[i].empty()) continue;
        bool inside = false;
        for (std::size_t j = 0; j < folders.size() && !inside; ++j)
            // Of two that are the same folder, the first is kept.
            inside = j != i && !folded[j].empty() && within(i, j) &&
                     (folded[i].size() != folded[j].size() || j < i);
        if (!inside) tops.push_back(std::move(folders[i]));
    }
    return tops;
}

// What a look's threads share with its owner: it lives as long as the last of them, which may
// be long after the owner has cancelled the look.
struct FileLook::Job {
    explicit Job(std::shared_ptr<FolderWalker> folderWalker) : walker(std::move(folderWalker)) {}

    const std::shared_ptr<FolderWalker> walker;
    std::stop_source stop;

    mutable std::mutex mutex;
    std::condition_variable changed;
    // Guarded by mutex:
    FileIndex index;
    std::deque<std::uint32_t> queue;  // the folders still to list, in the order found
    unsigned listing = 0;             // threads listing a folder now
    unsigned running = 0;             // threads not yet ended
    bool failed = false;              // memory or threads ran out
    bool over = false;                // every thread has ended
    LookProgress progress;
};

unsigned FileLook::DefaultThreads() {
    return ThreadedCheckRunner::DefaultWorkers();
}

FileLook::FileLook(std::shared_ptr<FolderWalker> walker, unsigned threads)
    : walker_(std::move(walker)), threads_(std::max(1u, threads)) {}

void FileLook::Work(const std::shared_ptr<Job>& job) {
    Job& j = *job;
    // One folder's entries, gathered outside the lock: their names one after the other.
    struct Found {
        std::uint32_t at;
        std::uint32_t length;
        std::uint32_t hash;  // a file's; kNone for a folder
    };
    std::u16string path;
    std::u16string names;
    std::vector<Found> found;
    std::unique_lock lock(j.mutex);
    for (;;) {
        j.changed.wait(
            lock, [&] { return j.stop.stop_requested() || !j.queue.empty() || j.listing == 0; });
        // Nothing left to list and no one listing: no folder can come any more.
        if (j.stop.stop_requested() || j.queue.empty()) break;
        const std::uint32_t folder = j.queue.front();
        j.queue.pop_front();
        ++j.listing;
        bool listed = false;
        try {
            j.index.FolderPath(folder, path);
            path += u'\\';
            j.progress.folder = path;
            lock.unlock();
            names.clear();
            found.clear();
            listed = j.walker->ListFolder(
                path,
                [&](std::u16string_view name, bool isFolder, bool isReparse) {
                    // A junction or a link to a folder is never followed: no folder is listed
                    // twice, and no loop is possible. A name no file system gives is left out.
                    if ((isFolder && isReparse) || name.empty() || name.size() > 0xFFFF) return;
                    found.push_back(Found{static_cast<std::uint32_t>(names.size()),
                                          static_cast<std::uint32_t>(name.size()),
                                          isFolder ? FileIndex::kNone : FoldedNameHash(name)});
                    names += name;
                },
                j.stop.get_token());
            lock.lock();
        } catch (const std::bad_alloc&) {
            if (!lock.owns_lock()) lock.lock();
            j.failed = true;
            j.stop.request_stop();
        } catch (...) {
            // A listing that failed some other way is a folder that could not be listed.
            if (!lock.owns_lock()) lock.lock();
            listed = false;
        }
        --j.listing;
        if (!j.stop.stop_requested()) {
            if (!listed) {
                ++j.progress.failed;
            } else {
                try {
                    std::size_t files = 0;
                    for (const Found& f : found) {
                        const std::u16string_view name(names.data() + f.at, f.length);
                        if (!j.index.HasRoom(name.size())) throw std::bad_alloc();
                        if (f.hash == FileIndex::kNone) {
                            j.queue.push_back(j.index.AddFolder(folder, name));
                        } else {
                            j.index.AddFile(folder, name, f.hash);
                            ++files;
                        }
                    }
                    j.progress.files += files;
                    ++j.progress.folders;
                } catch (const std::bad_alloc&) {
                    j.failed = true;
                    j.stop.request_stop();
                }
            }
        }
        j.changed.notify_all();
    }
    if (--j.running == 0) {
        if (!j.stop.stop_requested()) {
            try {
                j.index.Seal();
            } catch (const std::bad_alloc&) {
                j.failed = true;
            }
        }
        j.over = true;
    }
    j.changed.notify_all();
}

void FileLook::Start(std::vector<std::u16string> folders) {
    Cancel();
    cancelled_ = State::Idle;
    auto job = std::make_shared<Job>(walker_);
    {
        const std::lock_guard lock(job->mutex);
        try {
            for (const std::u16string& folder : TopFolders(std::move(folders)))
                job->queue.push_back(job->index.AddPath(folder));
        } catch (const std::bad_alloc&) {
            job->failed = job->over = true;
            job_ = std::move(job);
            return;
        }
        job->running = threads_;
    }
    job_ = job;
    for (unsigned i = 0; i < threads_; ++i) {
        try {
            running_.emplace_back([job] { Work(job); });
        } catch (const std::system_error&) {
            // Fewer threads look; with none, the look fails.
            const std::lock_guard lock(job->mutex);
            job->running -= threads_ - i;
            if (i == 0) job->failed = job->over = true;
            break;
        }
    }
}

FileLook::State FileLook::Poll() const {
    if (!job_) return cancelled_;
    const std::lock_guard lock(job_->mutex);
    if (!job_->over) return State::Looking;
    return job_->failed ? State::OutOfMemory : State::Done;
}

LookProgress FileLook::Progress() const {
    if (!job_) return {};
    const std::lock_guard lock(job_->mutex);
    return job_->progress;
}

FileLook::State FileLook::Wait(std::stop_token stop) {
    if (!job_) return cancelled_;
    const std::shared_ptr<Job> job = job_;
    {
        const std::stop_callback wake(stop, [&job] {
            const std::lock_guard lock(job->mutex);
            job->changed.notify_all();
        });
        std::unique_lock lock(job->mutex);
        job->changed.wait(lock, [&] { return job->over || stop.stop_requested(); });
    }
    if (stop.stop_requested() && Poll() == State::Looking) {
        Cancel();
        return State::Cancelled;
    }
    for (std::thread& t : running_)
        t.join();
    running_.clear();
    return Poll();
}

void FileLook::Cancel() noexcept {
    if (!job_) return;
    bool over;
    {
        const std::lock_guard lock(job_->mutex);
        over = job_->over;
        if (!over) {
            job_->stop.request_stop();
            cancelled_ = State::Cancelled;
        }
    }
    job_->changed.notify_all();
    // Never waited for while a thread may be inside a slow call: it ends by itself.
    for (std::thread& t : running_)
        over ? t.join() : t.detach();
    running_.clear();
    job_.reset();
}

std::unique_ptr<FileIndex> FileLook::TakeIndex() {
    if (Poll() != State::Done) return nullptr;
    for (std::thread& t : running_)
        t.join();
    running_.clear();
    auto index = std::make_unique<FileIndex>(std::move(job_->index));
    job_->index = FileIndex();
    return index;
}

std::unique_ptr<FileIndex> LookForFiles(std::vector<std::u16string> folders,
                                        std::shared_ptr<FolderWalker> walker, std::stop_token stop,
                                        unsigned threads) {
    FileLook look(std::move(walker), threads);
    look.Start(std::move(folders));
    if (look.Wait(stop) != FileLook::State::Done) return nullptr;
    return look.TakeIndex();
}

}  // namespace sonvista
