#include "core/playlist.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <optional>
#include <mutex>
#include <unordered_map>
#include <thread>
#include <utility>
#include <vector>

#include "core/playlist_text.h"

namespace sonvista {
namespace {

// The folders asked about during one load and their answers. A batch of rows also keeps the
// last folder it met, so a run of rows in one folder takes no lock.
class FolderMemo {
  public:
    // The last folder a batch found missing files in, and whether it is missing.
    struct LastFolder {
        std::u16string folder;  // empty: none yet
        bool missing = false;
    };

    explicit FolderMemo(FileChecker& probe) : probe_(probe) {}

    // Whether a file in `folder` is known to be missing because the folder is.
    bool KnownMissing(std::u16string_view folder, const LastFolder& last) {
        if (folder.empty()) return false;
        if (last.folder == folder) return last.missing;
        if (!anyMissing_.load(std::memory_order_acquire)) return false;
        const std::lock_guard lock(mutex_);
        const auto found = answers_.find(folder);
        return found != answers_.end() && found->second;
    }

    // After a file in `folder` was found missing: asks about the folder, unless it is known.
    void FileMissing(std::u16string_view folder, LastFolder& last) {
        if (folder.empty() || last.folder == folder) return;
        bool missing = false, known = false;
        {
            const std::lock_guard lock(mutex_);
            if (const auto found = answers_.find(folder); found != answers_.end()) {
                missing = found->second;
                known = true;
            }
        }
        if (!known) {
            missing = probe_.FolderMissing(std::u16string(folder));
            const std::lock_guard lock(mutex_);
            answers_.emplace(folder, missing);
            if (missing) anyMissing_.store(true, std::memory_order_release);
        }
        last.folder.assign(folder);
        last.missing = missing;
    }

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view s) const noexcept {
            return std::hash<std::u16string_view>{}(s);
        }
    };
    FileChecker& probe_;
    std::atomic<bool> anyMissing_{false};
    std::mutex mutex_;
    std::unordered_map<std::u16string, bool, Hash, std::equal_to<>> answers_;
};

// The folders of a load that are listed once for all their files. A folder is listed when the
// kListAfter-th of its files comes to be tested, if the tests of the files before took as long
// as the probe says a listing needs to pay (FileChecker::ListingPaysAfter): they waited on the
// storage, as on a share, where a listing is one round trip in place of one per file. Its
// files are answered from the listing from then on, where it knows their names. A test that
// meets a folder being listed hands its row to the test listing it, which answers the row once
// the listing is in, and goes on to the next rows, so that the next folder's listing starts
// meanwhile; a row that may still be read again in another encoding waits instead. A folder
// that holds far more entries than the playlist uses from it is not listed to the end: the
// listing stops at kRoomPerFile entries for each of its files met so far, and is tried again
// once twice as many are met.
class FolderListings {
  public:
    static constexpr std::size_t kListAfter = 4;
    static constexpr std::size_t kRoomPerFile = 64;
    using Clock = std::chrono::steady_clock;

    struct Folder {
        std::atomic<bool> listed{false};
        std::unique_ptr<FolderListing> listing;  // final once listed
        std::atomic<std::size_t> met{0};         // its files come to be tested so far
        // Written under the shard's lock:
        std::atomic<std::size_t> listAt{kListAfter};  // 0: never
        std::atomic<bool> busy{false};                // a test lists it now
        // The single tests of its files so far, and the time they took.
        std::atomic<std::size_t> tested{0};
        std::atomic<Clock::rep> testTime{0};
        // Under the shard's lock: the rows handed to the test listing it.
        std::vector<std::size_t> handed;
    };
    // The last folder a batch met.
    struct Last {
        std::u16string folder;
        Folder* node = nullptr;
    };

    explicit FolderListings(FileChecker& probe)
        : probe_(probe), paysAfter_(probe.ListingPaysAfter()) {}

    // The listing that answers for the file of `row` in `folder`, listing the folder now if it
    // is time; null when the file is to be tested alone. If the folder is being listed and
    // `mayHand`, the row is handed to the test listing it: `handedOver` is set, and null is
    // returned. A test that lists the folder gets the rows handed to it in `toAnswer`.
    const FolderListing* For(std::u16string_view folder, Last& last, std::size_t row, bool mayHand,
                             bool& handedOver, std::vector<std::size_t>& toAnswer) {
        handedOver = false;
        if (folder.empty()) return nullptr;
        const std::size_t hash = std::hash<std::u16string_view>{}(folder);
        Shard& shard = shards_[hash % kShards];
        Folder* node = last.node;
        if (!node || last.folder != folder) {
            {
                const std::lock_guard lock(shard.mutex);
                auto found = shard.folders.find(folder);
                if (found == shard.folders.end())
                    found = shard.folders.emplace(folder, std::make_unique<Folder>()).first;
                node = found->second.get();
            }
            last.folder.assign(folder);
            last.node = node;
        }
        if (node->listed.load(std::memory_order_acquire)) return node->listing.get();

        // Most files go no further, and take no lock: their folder is not to be listed now.
        const std::size_t met = node->met.fetch_add(1, std::memory_order_relaxed) + 1;
        if (!node->busy.load(std::memory_order_relaxed) && !Due(*node, met)) return nullptr;

        std::unique_lock lock(shard.mutex);
        if (mayHand && node->busy.load(std::memory_order_relaxed)) {
            node->handed.push_back(row);
            handedOver = true;
            return nullptr;
        }
        shard.listed.wait(lock, [&] { return !node->busy.load(std::memory_order_relaxed); });
        if (node->listed.load(std::memory_order_relaxed)) return node->listing.get();
        if (!Due(*node, met)) return nullptr;
        node->busy.store(true, std::memory_order_relaxed);
        const std::size_t room = kRoomPerFile * node->met.load(std::memory_order_relaxed);
        lock.unlock();
        bool tooMany = false;
        std::unique_ptr<FolderListing> listing;
        try {
            listing = probe_.ListFolder(std::u16string(folder), room, tooMany);
        } catch (...) {
            lock.lock();
            node->busy.store(false, std::memory_order_relaxed);
            node->listAt.store(0, std::memory_order_relaxed);
            node->handed.clear();  // the load ends in this failure; they stay unanswered
            shard.listed.notify_all();
            throw;
        }
        lock.lock();
        node->busy.store(false, std::memory_order_relaxed);
        // Added to what the test has still to answer: a folder whose listing stopped at its
        // room may be listed again while those are answered.
        toAnswer.insert(toAnswer.end(), node->handed.begin(), node->handed.end());
        node->handed.clear();
        if (listing) {
            node->listing = std::move(listing);
            node->listed.store(true, std::memory_order_release);
        } else {
            node->listAt.store(tooMany ? 2 * node->met.load(std::memory_order_relaxed) : 0,
                               std::memory_order_relaxed);
        }
        shard.listed.notify_all();
        return node->listing.get();
    }

    // A single test of a file of the last folder a batch met took `took`.
    static void Tested(Last& last, Clock::duration took) noexcept {
        if (!last.node) return;
        last.node->tested.fetch_add(1, std::memory_order_relaxed);
        last.node->testTime.fetch_add(took.count(), std::memory_order_relaxed);
    }

  private:
    static constexpr std::size_t kShards = 16;
    // Whether a folder is to be listed now that `met` of its files came to be tested.
    bool Due(const Folder& folder, std::size_t met) const noexcept {
        const std::size_t listAt = folder.listAt.load(std::memory_order_relaxed);
        return listAt != 0 && met >= listAt && Waited(folder);
    }
    // Whether the single tests of a folder's files waited on the storage.
    bool Waited(const Folder& folder) const noexcept {
        const std::size_t tested = folder.tested.load(std::memory_order_relaxed);
        const Clock::duration took(folder.testTime.load(std::memory_order_relaxed));
        return tested > 0 && took >= paysAfter_ * tested;
    }
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view s) const noexcept {
            return std::hash<std::u16string_view>{}(s);
        }
    };
    struct Shard {
        std::mutex mutex;
        std::condition_variable listed;
        std::unordered_map<std::u16string, std::unique_ptr<Folder>, Hash, std::equal_to<>> folders;
    };
    FileChecker& probe_;
    const std::chrono::microseconds paysAfter_;
    std::array<Shard, kShards> shards_;
};

}  // namespace

LoadResult PlaylistLoad::Start(EntryReader& reader, std::u16string_view path,
                               PlaylistState& state) {
    Cancel();
    state.EntryLocation.clear();
    state.EntryName.clear();
    store_.Begin(path);
    stop_.store(false, std::memory_order_relaxed);
    over_.store(false, std::memory_order_relaxed);
    failure_ = nullptr;
    answered_.store(0, std::memory_order_relaxed);
    answeredAsUtf8_.store(0, std::memory_order_relaxed);
    imaged_ = 0;
    read_ = readOk_ = full_ = damaged_ = false;
    onNetwork_ = probe_.OnNetwork(std::u16string(path));

    thread_ = std::thread([this, &reader, &state] {
        try {
            Test(reader, state);
        } catch (...) {
            failure_ = std::current_exception();
        }
        {
            // A reading that failed is over too.
            const std::lock_guard lock(readMutex_);
            read_ = true;
        }
        readDone_.notify_all();
        over_.store(true, std::memory_order_release);
    });
    std::unique_lock lock(readMutex_);
    readDone_.wait(lock, [&] { return read_; });
    if (!readOk_) {
        lock.unlock();
        WaitForTests();  // the reading's failure comes out here
    }
    if (full_) return LoadResult::StoreFull;
    return damaged_ ? LoadResult::Damaged : LoadResult::Done;
}

void PlaylistLoad::Test(EntryReader& reader, PlaylistState& state) {
    PlaylistStore& store = store_;
    // The existence of the rows of a batch. A folder found missing answers for the rest of its
    // files. What a batch needs for itself is its own, never thread_local: with the mingw-w64
    // thread library a worker's thread_local storage can be freed before the destructors of
    // the objects in it have run, as the thread ends.
    FolderMemo folders(probe_);
    FolderListings listings(probe_);
    struct Batch {
        std::u16string location;
        FolderMemo::LastFolder last;
        FolderListings::Last listed;
        std::vector<std::size_t> handed;  // rows handed to this batch's listing
    };
    // Tests one row; false when it was handed to the test listing its folder, which answers it.
    auto test = [&](std::size_t row, bool asUtf8, Batch& batch) {
        auto answer = [&](PlaylistStore::CheckResult a) {
            asUtf8 ? store.SetCheckedIfUtf8(row, a) : store.SetChecked(row, a);
            return true;
        };
        if (store.Form(row) == LocationForm::Stream) return answer(PlaylistStore::kNotAsked);
        std::u16string& location = batch.location;
        const std::size_t prefix =
            asUtf8 ? store.LocationTextAsUtf8(row, location) : store.LocationText(row, location);
        if (!MayAsk(KindOf(location), onNetwork_)) return answer(PlaylistStore::kNotAsked);
        const std::u16string_view folder = FolderOf(location);
        if (!folders.KnownMissing(folder, batch.last)) {
            bool handedOver = false;
            const FolderListing* listing =
                listings.For(folder, batch.listed, row, !asUtf8, handedOver, batch.handed);
            if (handedOver) return false;
            std::optional<bool> exists =
                listing ? listing->Exists(location, folder.size()) : std::nullopt;
            if (!exists) {
                const auto began = FolderListings::Clock::now();
                exists = probe_.Exists(location);
                if (!listing && !folder.empty())
                    FolderListings::Tested(batch.listed, FolderListings::Clock::now() - began);
            }
            if (*exists) return answer(PlaylistStore::kExists);
            folders.FileMissing(folder, batch.last);
        }
        // A path with percent escapes that names no file may name one decoded (some players
        // write their playlists' relative lines so); a file may really be called "50%20off".
        if (store.Form(row) == LocationForm::Path && HasPercentEscape(store.Location(row))) {
            PercentDecode(location, prefix);
            if (MayAsk(KindOf(location), onNetwork_) && probe_.Exists(location))
                return answer(PlaylistStore::kFoundDecoded);
        }
        return answer(PlaylistStore::kMissing);
    };
    // Answers the rows handed to a batch's listing (read in the file's settled encoding, or
    // ASCII); returns how many it answered.
    auto answerHanded = [&](Batch& batch) {
        std::size_t answered = 0;
        while (!batch.handed.empty()) {
            std::vector<std::size_t> rows;
            rows.swap(batch.handed);
            for (const std::size_t row : rows) {
                if (stop_.load(std::memory_order_relaxed)) return answered;
                if (test(row, false, batch)) ++answered;
            }
        }
        return answered;
    };
    // Until the file's encoding is settled, a location in ASCII reads the same in any, and any
    // other is read as UTF-8, which the file is if it stays valid; if it does not, that row is
    // tested again once the scan is done. A cancel leaves the rest of a batch untested.
    auto testWhileScanning = [&](std::size_t first, std::size_t last) {
        Batch batch;
        std::size_t answered = 0, asUtf8Answered = 0;
        for (std::size_t row = first; row < last; ++row) {
            if (stop_.load(std::memory_order_relaxed)) break;
            const bool asUtf8 = !store.EncodingSettled() && !store.LocationIsAscii(row);
            if (test(row, asUtf8, batch)) ++(asUtf8 ? asUtf8Answered : answered);
            answered += answerHanded(batch);
        }
        answered_.fetch_add(answered, std::memory_order_relaxed);
        answeredAsUtf8_.fetch_add(asUtf8Answered, std::memory_order_relaxed);
    };

    // 1. The file's entries into the store, each with its location as read, tested on the
    // runner's threads while the scan goes on. The texts are decoded in the file's encoding as
    // soon as it is settled, at the latest at the end of the file. Once every row is in, the
    // caller is told; the reader and the state are not touched after that.
    runner_.Run(
        [&](RowFeed& feed) {
            {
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
                const std::lock_guard lock(readMutex_);
                read_ = readOk_ = true;
                full_ = full;
                damaged_ = end == ReadEnd::Damaged;
            }
            readDone_.notify_all();
            feed.Publish(store.Count());
        },
        testWhileScanning);
    // 2. The rows read as UTF-8 in a file that turned out otherwise.
    if (answeredAsUtf8_.load(std::memory_order_relaxed) != 0 &&
        store.Encoding() != TextEncoding::Utf8) {
        runner_.Run([&](RowFeed& feed) { feed.Publish(store.Count()); },
                    [&](std::size_t first, std::size_t last) {
                        Batch batch;
                        std::size_t answered = 0;
                        for (std::size_t row = first; row < last; ++row) {
                            if (stop_.load(std::memory_order_relaxed)) break;
                            if (store.Checked(row)) continue;
                            // The answer as UTF-8 goes, a decoded form it found included.
                            store.ForgetCheck(row);
                            if (test(row, false, batch)) ++answered;
                            answered += answerHanded(batch);
                        }
                        answered_.fetch_add(answered, std::memory_order_relaxed);
                    });
    }
}

bool PlaylistLoad::TestsOver() {
    if (!over_.load(std::memory_order_acquire)) return false;
    WaitForTests();
    return true;
}

void PlaylistLoad::WaitForTests() {
    if (thread_.joinable()) thread_.join();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void PlaylistLoad::Cancel() noexcept {
    stop_.store(true, std::memory_order_relaxed);
    if (thread_.joinable()) thread_.join();
    failure_ = nullptr;
}

std::size_t PlaylistLoad::Checked() const noexcept {
    std::size_t answered = answered_.load(std::memory_order_relaxed);
    if (store_.EncodingSettled() && store_.Encoding() == TextEncoding::Utf8)
        answered += answeredAsUtf8_.load(std::memory_order_relaxed);
    return std::min(answered, store_.Count());
}

std::size_t PlaylistLoad::AssignImages(TypeIconCache& cache, TypeIcons& icons, std::size_t rows) {
    // Read first: once the tests are over, every answer is in sight.
    const bool over = over_.load(std::memory_order_acquire);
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
                        TypeIconCache& cache, PlaylistStore& store, FileChecker& probe,
                        TypeIcons& icons, CheckRunner& runner) {
    PlaylistLoad load(store, probe, runner);
    const LoadResult result = load.Start(reader, path, state);
    load.WaitForTests();
    // A type's icon may still be looked for elsewhere.
    while (load.AssignImages(cache, icons, store.Count()) < store.Count())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return result;
}

}  // namespace sonvista
