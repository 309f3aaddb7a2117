#include "core/playlist.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

#include "core/playlist_text.h"

namespace sonvista {

// What a load's thread and the runner's share: it lives as long as the last of them, which may
// be long after the owner has cancelled the load and started the next.
struct PlaylistLoad::Job {
    Job(PlaylistStore& rows, std::shared_ptr<FileChecker> fileChecker,
        std::shared_ptr<CheckRunner> checkRunner, std::shared_ptr<SlowVolumes> slowVolumes,
        bool onNetwork, std::u16string volume)
        : checker(std::move(fileChecker)),
          runner(std::move(checkRunner)),
          volumes(std::move(slowVolumes)),
          store(rows),
          checks(rows, *checker, *volumes, onNetwork),
          playlistVolume(std::move(volume)) {}

    const std::shared_ptr<FileChecker> checker;
    const std::shared_ptr<CheckRunner> runner;
    const std::shared_ptr<SlowVolumes> volumes;
    // The owner's rows: appended to by the load's thread until `read`, and then read and written
    // only through `checks`, inside its gate.
    PlaylistStore& store;
    RowChecks checks;
    std::stop_source stop;
    const std::u16string playlistVolume;  // the volume the playlist lies on

    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by mutex, written by the load's thread:
    bool read = false;  // the reading is over, well or not
    bool readOk = false;
    bool full = false;
    bool damaged = false;
    std::exception_ptr readFailure;
    bool over = false;  // the checks are over
    std::exception_ptr failure;
};

PlaylistLoad::PlaylistLoad(PlaylistStore& store, std::shared_ptr<FileChecker> checker,
                           std::shared_ptr<CheckRunner> runner,
                           std::shared_ptr<SlowVolumes> volumes)
    : store_(store),
      checker_(std::move(checker)),
      runner_(std::move(runner)),
      volumes_(std::move(volumes)) {}

LoadResult PlaylistLoad::Start(EntryReader& reader, std::u16string_view path,
                               PlaylistState& state) {
    Cancel();
    job_.reset();
    state.EntryLocation.clear();
    state.EntryName.clear();
    store_.Begin(path);
    imaged_ = 0;
    const std::u16string playlist(path);
    auto job = std::make_shared<Job>(store_, checker_, runner_, volumes_,
                                     checker_->OnNetwork(playlist), VolumeOf(FolderOf(playlist)));
    // The thread holds the job, not this load: a cancelled load's thread may still be inside a
    // call when the next load starts, or when the program ends. Until then it is this load's,
    // joined once its checks are over (it has nothing left to wait for then).
    thread_ = std::thread([job, &reader, &state] {
        std::exception_ptr failure;
        try {
            ReadAndCheck(*job, reader, state);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard lock(job->mutex);
            job->read = job->over = true;  // a reading that failed is over too
            job->failure = failure;
        }
        job->changed.notify_all();
    });
    job_ = job;
    over_ = false;

    std::unique_lock lock(job->mutex);
    job->changed.wait(lock, [&] { return job->read; });
    if (!job->readOk) {
        // The reading failed: the failure comes out here, and the checks of the rows read
        // before it stop.
        std::exception_ptr failure = job->readFailure ? job->readFailure : job->failure;
        lock.unlock();
        Cancel();
        if (failure) std::rethrow_exception(failure);
        return LoadResult::Damaged;
    }
    if (job->full) return LoadResult::StoreFull;
    return job->damaged ? LoadResult::Damaged : LoadResult::Done;
}

void PlaylistLoad::ReadAndCheck(Job& job, EntryReader& reader, PlaylistState& state) {
    PlaylistStore& store = job.store;
    RowChecks& checks = job.checks;
    // The rows and their encoding once read, the load thread's own: once the reading is over
    // the store is the owner's again.
    std::size_t rows = 0;
    TextEncoding encoding = TextEncoding::Ansi;
    std::atomic<bool> anyAsUtf8{false};

    // Until the file's encoding is settled, a location in ASCII reads the same in any, and any
    // other is read as UTF-8, which the file is if it stays valid; if it does not, that row is
    // checked again once the scan is done. A cancel leaves the rest of a batch unchecked.
    auto checkWhileScanning = [&](std::size_t first, std::size_t last) {
        RowChecks::Batch batch(checks);
        for (std::size_t row = first; row < last; ++row) {
            const RowChecks::Outcome outcome = checks.Check(row, true, batch);
            if (outcome == RowChecks::Outcome::Closed) return;
            if (outcome == RowChecks::Outcome::CheckedAsUtf8)
                anyAsUtf8.store(true, std::memory_order_relaxed);
            checks.CheckHanded(batch);
        }
    };

    // 1. The file's entries into the store, each with its location as read, checked on the
    // runner's threads while the scan goes on. The texts are decoded in the file's encoding as
    // soon as it is settled, at the latest at the end of the file. Once every row is in, the
    // owner is told; the reader and the state are not touched after that, nor the store but
    // through the checks.
    CheckRun run;
    run.stop = job.stop.get_token();
    run.startWorkers = job.volumes->Workers(job.playlistVolume);
    run.wantWorkers = &checks.WantWorkers();
    job.runner->Run(
        [&](RowFeed& feed) {
            try {
                constexpr std::size_t kPublishEvery = 32;
                bool full = false;
                auto emit = [&] {
                    if (!store.EncodingSettled() && reader.EncodingSettled())
                        store.SetEncoding(reader.Encoding());
                    if (!store.Append(state.EntryName, state.EntryLocation)) {
                        full = true;
                        return false;
                    }
                    state.EntryLocation.clear();
                    state.EntryName.clear();
                    if (store.Count() % kPublishEvery == 0) feed.Publish(store.Count());
                    return true;
                };
                const ReadEnd end = reader.Read(state, emit);
                if (!store.EncodingSettled()) store.SetEncoding(reader.Encoding());
                rows = store.Count();
                encoding = store.Encoding();
                const std::lock_guard lock(job.mutex);
                job.read = job.readOk = true;
                job.full = full;
                job.damaged = end == ReadEnd::Damaged;
            } catch (...) {
                {
                    const std::lock_guard lock(job.mutex);
                    job.read = true;
                    job.readFailure = std::current_exception();
                }
                job.changed.notify_all();
                throw;
            }
            job.changed.notify_all();
            feed.Publish(rows);
        },
        checkWhileScanning, run);
    unsigned peak = run.peakWorkers;
    // 2. The rows read as UTF-8 in a file that turned out otherwise.
    if (anyAsUtf8.load(std::memory_order_relaxed) && encoding != TextEncoding::Utf8) {
        CheckRun again;
        again.stop = run.stop;
        again.startWorkers = run.peakWorkers;
        again.wantWorkers = run.wantWorkers;
        job.runner->Run([&](RowFeed& feed) { feed.Publish(rows); },
                        [&](std::size_t first, std::size_t last) {
                            RowChecks::Batch batch(checks);
                            for (std::size_t row = first; row < last; ++row) {
                                if (checks.Recheck(row, batch) == RowChecks::Outcome::Closed)
                                    return;
                                checks.CheckHanded(batch);
                            }
                        },
                        again);
        peak = std::max(peak, again.peakWorkers);
    }
    // A slow volume's next load starts with the workers this one reached.
    if (job.volumes->Slow(job.playlistVolume)) job.volumes->Reached(job.playlistVolume, peak);
}

bool PlaylistLoad::ChecksOver() {
    if (over_) return true;
    std::exception_ptr failure;
    {
        const std::lock_guard lock(job_->mutex);
        if (!job_->over) return false;
        failure = std::exchange(job_->failure, nullptr);
    }
    over_ = true;
    // Past its checks, the thread only lets go of the job: no lingering thread once at rest.
    if (thread_.joinable()) thread_.join();
    if (failure) std::rethrow_exception(failure);
    return true;
}

void PlaylistLoad::WaitForChecks() {
    if (over_) return;
    {
        std::unique_lock lock(job_->mutex);
        job_->changed.wait(lock, [&] { return job_->over; });
    }
    ChecksOver();
}

void PlaylistLoad::Cancel() noexcept {
    if (!over_) {
        job_->stop.request_stop();
        job_->checks.Close();
        over_ = true;
    }
    // Never joined here: it may be inside a call that takes long. It ends by itself.
    if (thread_.joinable()) thread_.detach();
}

std::size_t PlaylistLoad::Checked() const noexcept {
    if (!job_) return 0;
    const bool utf8 = store_.EncodingSettled() && store_.Encoding() == TextEncoding::Utf8;
    return std::min(job_->checks.Checked(utf8), store_.Count());
}

std::size_t PlaylistLoad::AssignImages(TypeIconCache& cache, TypeIcons& icons, std::size_t rows) {
    // Once the checks are over, every result is in sight.
    const bool over = over_;
    const std::size_t end = imaged_ + std::min(rows, store_.Count() - imaged_);
    std::size_t row = imaged_;
    for (; row < end; ++row) {
        if (!store_.Checked(row)) {
            if (over) continue;
            break;
        }
        if (store_.NotAsked(row)) store_.SetImage(row, kNotAskedImage);
        if (!store_.Exists(row)) continue;
        // Each new type takes the next image, and the shell's icon index passes from one
        // lookup to the next.
        const std::size_t prefix = store_.LocationText(row, location_);
        const std::u16string_view extension =
            TypeIconCache::ExtensionOf(std::u16string_view(location_).substr(prefix));
        const int image = cache.IndexOf(extension, location_, icons);
        if (image == kIconPending) break;  // this row again next time
        store_.SetImage(row, image);
    }
    imaged_ = row;
    return imaged_;
}

int PlaylistLoad::RowImage(std::size_t row) const noexcept {
    if (!store_.Checked(row)) return kCheckingImage;
    if (store_.NotAsked(row)) return kNotAskedImage;
    if (!store_.Exists(row)) return 0;
    return row < imaged_ ? store_.Image(row) : kCheckingImage;
}

LoadResult LoadPlaylist(EntryReader& reader, std::u16string_view path, PlaylistState& state,
                        TypeIconCache& cache, PlaylistStore& store, FileChecker& checker,
                        TypeIcons& icons, CheckRunner& runner) {
    // The caller's own, in use until this returns: shared with the load without being owned.
    PlaylistLoad load(store, std::shared_ptr<FileChecker>(std::shared_ptr<void>(), &checker),
                      std::shared_ptr<CheckRunner>(std::shared_ptr<void>(), &runner));
    const LoadResult result = load.Start(reader, path, state);
    load.WaitForChecks();
    // A type's icon may still be looked for elsewhere.
    while (load.AssignImages(cache, icons, store.Count()) < store.Count())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return result;
}

}  // namespace sonvista
