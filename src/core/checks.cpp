#include "core/checks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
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
    // A trailing dot or space is dropped by the single check, and a pattern is searched for.
    if (name.back() == u'.' || name.back() == u' ' || HasPatternCharacter(name))
        return std::nullopt;
    const auto found = names_.find(name);
    if (found == names_.end()) return std::nullopt;
    return found->second;
}

namespace {

char16_t Capital(char16_t c) noexcept {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}
bool IsSeparator(char16_t c) noexcept {
    return c == u'\\' || c == u'/';
}

}  // namespace

std::u16string VolumeOf(std::u16string_view folder) {
    std::u16string_view rest = folder;
    bool share = false;
    if (StartsWithTwoSeparators(rest)) {
        if (rest.size() >= 4 && (rest[2] == u'?' || rest[2] == u'.') && IsSeparator(rest[3])) {
            if (rest[2] == u'.') return {};  // a device
            rest.remove_prefix(4);
            if (rest.size() >= 4 && Capital(rest[0]) == u'U' && Capital(rest[1]) == u'N' &&
                Capital(rest[2]) == u'C' && IsSeparator(rest[3])) {
                rest.remove_prefix(4);
                share = true;
            }
        } else {
            rest.remove_prefix(2);
            share = true;
        }
    }
    if (!share) {
        if (rest.size() < 2 || rest[1] != u':') return {};
        return {Capital(rest[0]), u':'};
    }
    // "\\SERVER\SHARE": both names there, each ended by a separator or the end.
    std::u16string volume = u"\\";
    std::size_t at = 0;
    for (int name = 0; name < 2; ++name) {
        const std::size_t from = at;
        while (at < rest.size() && !IsSeparator(rest[at]))
            ++at;
        if (at == from) return {};
        volume += u'\\';
        for (std::size_t i = from; i < at; ++i)
            volume += Capital(rest[i]);
        ++at;  // past the separator
    }
    return volume;
}

bool SlowVolumes::Slow(std::u16string_view volume) const {
    if (volume.empty() || !AnySlow()) return false;
    const std::lock_guard lock(mutex_);
    return slow_.find(volume) != slow_.end();
}

unsigned SlowVolumes::Workers(std::u16string_view volume) const {
    if (volume.empty()) return 0;
    const std::lock_guard lock(mutex_);
    const auto found = slow_.find(volume);
    return found == slow_.end() ? 0 : found->second;
}

void SlowVolumes::MarkSlow(std::u16string_view volume) {
    if (volume.empty()) return;
    const std::lock_guard lock(mutex_);
    if (slow_.find(volume) == slow_.end()) slow_.emplace(volume, 0u);
    any_.store(true, std::memory_order_release);
}

void SlowVolumes::Reached(std::u16string_view volume, unsigned workers) {
    if (volume.empty()) return;
    const std::lock_guard lock(mutex_);
    if (const auto found = slow_.find(volume); found != slow_.end())
        found->second = std::max(found->second, workers);
}

// The folders found missing during one load. A batch also keeps the last folder it met, so
// that a run of rows in one folder takes no lock.
class MissingFolders {
  public:
    struct Last {
        std::u16string folder;  // empty: none yet
        bool missing = false;
    };

    explicit MissingFolders(FileChecker& checker) : checker_(checker) {}

    // Whether a file in `folder` is known to be missing because the folder is.
    bool Known(std::u16string_view folder, const Last& last) {
        if (folder.empty()) return false;
        if (last.folder == folder) return last.missing;
        // Most loads meet no missing folder at all, and then take no lock.
        if (!anyMissing_.load(std::memory_order_acquire)) return false;
        const std::lock_guard lock(mutex_);
        const auto found = folders_.find(folder);
        return found != folders_.end() && found->second;
    }

    // After a file in `folder` was found missing: asks about the folder, unless it is known.
    void FileMissing(std::u16string_view folder, Last& last) {
        if (folder.empty() || last.folder == folder) return;
        std::optional<bool> missing;
        {
            const std::lock_guard lock(mutex_);
            if (const auto found = folders_.find(folder); found != folders_.end())
                missing = found->second;
        }
        if (!missing) {
            missing = checker_.FolderMissing(std::u16string(folder));
            const std::lock_guard lock(mutex_);
            folders_.emplace(folder, *missing);
            if (*missing) anyMissing_.store(true, std::memory_order_release);
        }
        last.folder.assign(folder);
        last.missing = *missing;
    }

  private:
    FileChecker& checker_;
    // Whether folders_ holds a missing folder: a hint read without the lock.
    std::atomic<bool> anyMissing_{false};
    std::mutex mutex_;
    // Guarded by mutex_: each folder asked about, and whether it is missing.
    std::unordered_map<std::u16string, bool, TextHash, std::equal_to<>> folders_;
};

// The folders of a load that are listed once for all their files. A folder is listed when the
// kListAfter-th of its files comes to be checked, if each single check of the files before took
// as long as the checker says a listing needs to pay (FileChecker::ListingPaysAfter): they
// waited on the storage, as on a share, where a listing is one round trip in place of one per
// file. Each, not on average: on a busy machine a local check now and then waits for a core,
// and its folder's listing would cost as much again as its checks. Until kStreak such checks
// come one after the other, or the session knows a slow volume, no folder is kept at all: a
// local disk's load pays nothing for the folders it will never list. If they waited as only a
// server makes them wait, that volume is then known to be slow, for this load and the session's
// later ones: each later folder on it is listed from its second file, and the load asks for the
// workers the volume last reached. Its files are answered from the listing from then on, where it
// knows their names. A check that meets a folder being listed hands its row to the check listing
// it, which checks the row once the listing is in, and goes on to the next rows, so that the next
// folder's listing starts meanwhile; a row that may still be read again in another encoding waits
// instead. A folder that holds far more entries than the playlist uses from it is not listed to the
// end: the listing stops at kRoomPerFile entries for each of its files met so far, and is tried
// again once twice as many are met.
class FolderListings {
  public:
    static constexpr std::size_t kListAfter = 4;
    // On a volume known slow, a folder is listed when its second file comes, without waiting
    // for its checks to show it: a folder of one file is checked as it is, since its listing
    // would cost no less than its check (and under Wine, where the server opens every folder
    // for every process in turn, much more).
    static constexpr std::size_t kListAfterOnSlowVolume = 2;
    static constexpr std::size_t kRoomPerFile = 64;
    static constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
    using Clock = std::chrono::steady_clock;

    struct Folder {
        explicit Folder(bool slowVolume) noexcept
            : onSlowVolume(slowVolume),
              listAt(slowVolume ? kListAfterOnSlowVolume : kListAfter),
              lookAt(listAt) {}
        const bool onSlowVolume;  // known slow when the folder was first met
        // Read by every check of its files, without the lock:
        std::atomic<const FolderListing*> listing{nullptr};  // set once listed
        std::atomic<std::size_t> met{0};                     // its files come to be checked so far
        // The single checks of its files so far, and the quickest of them.
        std::atomic<std::size_t> checked{0};
        std::atomic<Clock::rep> quickest{std::numeric_limits<Clock::rep>::max()};
        // Guarded by the shard's mutex:
        std::unique_ptr<FolderListing> owned;  // what `listing` points to
        std::size_t listAt;                    // kNever: not to be listed
        bool busy = false;                     // a check lists it now
        std::vector<std::size_t> handed;       // rows handed to the check listing it
        // A copy of listAt, or 0 while busy, for the checks that decide without the lock
        // whether to take it.
        std::atomic<std::size_t> lookAt;
    };
    // The last folder a batch met.
    struct Last {
        std::u16string folder;
        Folder* node = nullptr;
    };
    // The single checks in a row, on any thread, that must wait before folders are kept.
    static constexpr unsigned kStreak = 3;

    // The single checks of a folder's files that make its volume known slow each take this.
    static constexpr std::chrono::milliseconds kServerWait{2};
    // The workers a load wants once it meets a slow volume whose level is not known yet.
    static constexpr unsigned kSlowVolumeWorkers = 16;

    FolderListings(FileChecker& checker, SlowVolumes& volumes, std::atomic<unsigned>& wantWorkers)
        : checker_(checker),
          volumes_(volumes),
          wantWorkers_(wantWorkers),
          paysAfter_(checker.ListingPaysAfter()),
          keeping_(paysAfter_.count() <= 0) {}

    // The listing that answers for the file of `row` in `folder`, listing the folder now if it
    // is time; null when the file is to be checked alone. If the folder is being listed and
    // `mayHand`, the row is handed to the check listing it: `handedOver` is set, and null is
    // returned. A check that lists the folder gets the rows handed to it in `toCheck`.
    const FolderListing* For(std::u16string_view folder, Last& last, std::size_t row, bool mayHand,
                             bool& handedOver, std::vector<std::size_t>& toCheck) {
        handedOver = false;
        if (folder.empty()) return nullptr;
        if (!keeping_.load(std::memory_order_relaxed)) {
            if (!volumes_.AnySlow()) return nullptr;
            keeping_.store(true, std::memory_order_relaxed);
        }
        const std::size_t hash = TextHash{}(folder);
        Shard& shard = shards_[hash % kShards];
        Folder* node = last.node;
        if (!node || last.folder != folder) {
            bool slow = false;
            if (volumes_.AnySlow()) {
                const std::u16string volume = VolumeOf(folder);
                slow = volumes_.Slow(volume);
                if (slow) WantWorkersFor(volume);
            }
            {
                const std::lock_guard lock(shard.mutex);
                auto found = shard.folders.find(folder);
                if (found == shard.folders.end())
                    found = shard.folders.emplace(folder, std::make_unique<Folder>(slow)).first;
                node = found->second.get();
            }
            last.folder.assign(folder);
            last.node = node;
        }
        if (const FolderListing* listed = node->listing.load(std::memory_order_acquire))
            return listed;

        // Most files go no further, and take no lock: their folder is not to be listed now.
        const std::size_t met = node->met.fetch_add(1, std::memory_order_relaxed) + 1;
        const std::size_t lookAt = node->lookAt.load(std::memory_order_relaxed);
        if (lookAt != 0 && (met < lookAt || !(node->onSlowVolume || Waited(*node)))) return nullptr;

        std::unique_lock lock(shard.mutex);
        if (mayHand && node->busy) {
            node->handed.push_back(row);
            handedOver = true;
            return nullptr;
        }
        shard.listed.wait(lock, [&] { return !node->busy; });
        if (node->owned) return node->owned.get();
        if (node->listAt == kNever || met < node->listAt) return nullptr;
        if (!node->onSlowVolume) {
            if (!Waited(*node)) return nullptr;
            if (WaitedOnAServer(*node)) Learnt(VolumeOf(folder));
        }
        node->busy = true;
        node->lookAt.store(0, std::memory_order_relaxed);
        const std::size_t room = kRoomPerFile * node->met.load(std::memory_order_relaxed);
        lock.unlock();
        bool tooMany = false;
        std::unique_ptr<FolderListing> listing;
        try {
            listing = checker_.ListFolder(std::u16string(folder), room, tooMany);
        } catch (...) {
            lock.lock();
            node->busy = false;
            node->listAt = kNever;
            node->lookAt.store(kNever, std::memory_order_relaxed);
            node->handed.clear();  // the load ends in this failure; they stay unchecked
            shard.listed.notify_all();
            throw;
        }
        lock.lock();
        node->busy = false;
        // Added to what the check has still to answer: a folder whose listing stopped at its
        // room may be listed again while those are checked.
        toCheck.insert(toCheck.end(), node->handed.begin(), node->handed.end());
        node->handed.clear();
        if (listing) {
            node->owned = std::move(listing);
            node->listing.store(node->owned.get(), std::memory_order_release);
        } else {
            node->listAt = tooMany ? 2 * node->met.load(std::memory_order_relaxed) : kNever;
            node->lookAt.store(node->listAt, std::memory_order_relaxed);
        }
        shard.listed.notify_all();
        return node->owned.get();
    }

    // A single check of a file of the last folder a batch met took `took`.
    void Checked(Last& last, Clock::duration took) noexcept {
        // A quick check breaks the run, written only when there is one: a local disk's checks
        // then share no line they write.
        if (took < paysAfter_) {
            if (waitedInARow_.load(std::memory_order_relaxed) != 0)
                waitedInARow_.store(0, std::memory_order_relaxed);
        } else if (waitedInARow_.fetch_add(1, std::memory_order_relaxed) + 1 >= kStreak) {
            keeping_.store(true, std::memory_order_relaxed);
        }
        if (!last.node) return;
        last.node->checked.fetch_add(1, std::memory_order_relaxed);
        Clock::rep quickest = last.node->quickest.load(std::memory_order_relaxed);
        while (took.count() < quickest && !last.node->quickest.compare_exchange_weak(
                                              quickest, took.count(), std::memory_order_relaxed)) {
        }
    }

  private:
    static constexpr std::size_t kShards = 16;
    // Whether each single check of a folder's files waited on the storage.
    bool Waited(const Folder& folder) const noexcept {
        const Clock::duration quickest(folder.quickest.load(std::memory_order_relaxed));
        return folder.checked.load(std::memory_order_relaxed) > 0 && quickest >= paysAfter_;
    }
    // Whether they waited as only a server makes them wait: a few single checks, each taking
    // kServerWait at least. A local disk on a busy machine never does, and its volume is never
    // taken for a share's.
    bool WaitedOnAServer(const Folder& folder) const noexcept {
        const Clock::duration quickest(folder.quickest.load(std::memory_order_relaxed));
        return folder.checked.load(std::memory_order_relaxed) + 1 >= kListAfter &&
               quickest >= kServerWait;
    }
    // A volume seen to wait on its server: the session knows it from now on, and this load's
    // checks want the workers its checks last reached.
    void Learnt(std::u16string_view volume) {
        volumes_.MarkSlow(volume);
        WantWorkersFor(volume);
    }
    void WantWorkersFor(std::u16string_view volume) {
        const unsigned want = std::max(volumes_.Workers(volume), kSlowVolumeWorkers);
        unsigned now = wantWorkers_.load(std::memory_order_relaxed);
        while (now < want &&
               !wantWorkers_.compare_exchange_weak(now, want, std::memory_order_relaxed)) {
        }
    }
    struct Shard {
        std::mutex mutex;
        std::condition_variable listed;
        // Guarded by mutex; the folders themselves never move.
        std::unordered_map<std::u16string, std::unique_ptr<Folder>, TextHash, std::equal_to<>>
            folders;
    };
    FileChecker& checker_;
    SlowVolumes& volumes_;
    std::atomic<unsigned>& wantWorkers_;
    const std::chrono::microseconds paysAfter_;
    // Whether folders are kept: once checks are seen to wait, or a volume is known slow.
    std::atomic<bool> keeping_;
    // The latest single checks that waited, one after the other.
    std::atomic<unsigned> waitedInARow_{0};
    std::array<Shard, kShards> shards_;
};

// The rows' gate: a thread passes it to read or write a row, and Close shuts it. The passes
// under way are counted in stripes, a batch's own most of the time, so that the threads do
// not share one counter; Close waits until every stripe is empty. A thread counts itself in,
// then looks whether the gate is shut; Close shuts it, then looks at the counts: in every
// order of the two, either the thread sees the gate shut or Close sees the thread.
class RowChecks::Gate {
    struct alignas(64) Stripe {
        std::atomic<unsigned> inside{0};
        // Written inside a pass only, so that they stop with the gate.
        std::atomic<std::size_t> checked{0};
        std::atomic<std::size_t> checkedAsUtf8{0};
    };

  public:
    static constexpr std::size_t kStripes = 64;

    class Pass {
      public:
        Pass(Gate& gate, std::size_t stripe) noexcept
            : stripe_(gate.stripes_[stripe]), count_(stripe_.inside) {
            count_.fetch_add(1, std::memory_order_seq_cst);
            if (gate.closed_.load(std::memory_order_seq_cst)) Leave();
        }
        ~Pass() { Leave(); }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        explicit operator bool() const noexcept { return open_; }
        // A row's result written in this pass; `asUtf8` as SetCheckedIfUtf8 takes it.
        void Counted(bool asUtf8) noexcept {
            (asUtf8 ? stripe_.checkedAsUtf8 : stripe_.checked)
                .fetch_add(1, std::memory_order_relaxed);
        }

      private:
        void Leave() noexcept {
            if (!open_) return;
            open_ = false;
            count_.fetch_sub(1, std::memory_order_release);
        }
        Stripe& stripe_;
        std::atomic<unsigned>& count_;
        bool open_ = true;
    };

    void Close() noexcept {
        closed_.store(true, std::memory_order_seq_cst);
        for (Stripe& stripe : stripes_)
            while (stripe.inside.load(std::memory_order_seq_cst) != 0)
                std::this_thread::yield();
    }

    // The rows whose results were written, as Checked and CheckedAsUtf8, in any pass.
    std::size_t Written(bool asUtf8) const noexcept {
        std::size_t written = 0;
        for (const Stripe& stripe : stripes_)
            written +=
                (asUtf8 ? stripe.checkedAsUtf8 : stripe.checked).load(std::memory_order_relaxed);
        return written;
    }

  private:
    std::array<Stripe, kStripes> stripes_;
    std::atomic<bool> closed_{false};
};

struct RowChecks::Batch::State {
    std::size_t stripe = 0;
    std::u16string location;
    MissingFolders::Last missing;
    FolderListings::Last listed;
    std::vector<std::size_t> handed;  // rows handed to this batch's listings
};

RowChecks::Batch::Batch(RowChecks&) : state_(std::make_unique<State>()) {
    state_->stripe = std::hash<std::thread::id>{}(std::this_thread::get_id()) % Gate::kStripes;
}

RowChecks::Batch::~Batch() = default;

RowChecks::RowChecks(PlaylistStore& store, FileChecker& checker, SlowVolumes& volumes,
                     bool onNetwork)
    : store_(store),
      checker_(checker),
      onNetwork_(onNetwork),
      gate_(std::make_unique<Gate>()),
      missing_(std::make_unique<MissingFolders>(checker)),
      listings_(std::make_unique<FolderListings>(checker, volumes, wantWorkers_)) {}

RowChecks::~RowChecks() = default;

void RowChecks::Close() noexcept {
    gate_->Close();
}

std::size_t RowChecks::Checked(bool utf8) const noexcept {
    return gate_->Written(false) + (utf8 ? gate_->Written(true) : 0);
}

std::optional<PlaylistStore::CheckResult> RowChecks::Ask(std::size_t row, bool handOver,
                                                         Batch& batch) {
    Batch::State& b = *batch.state_;
    const std::u16string& location = b.location;
    if (!MayAsk(KindOf(location), onNetwork_)) return PlaylistStore::kNotAsked;
    const std::u16string_view folder = FolderOf(location);
    if (missing_->Known(folder, b.missing)) return PlaylistStore::kMissing;
    bool handedOver = false;
    const FolderListing* listing =
        listings_->For(folder, b.listed, row, handOver, handedOver, b.handed);
    if (handedOver) return std::nullopt;
    std::optional<bool> exists = listing ? listing->Exists(location, folder.size()) : std::nullopt;
    if (!exists) {
        const auto began = FolderListings::Clock::now();
        exists = checker_.Exists(location);
        if (!listing && !folder.empty())
            listings_->Checked(b.listed, FolderListings::Clock::now() - began);
    }
    if (*exists) return PlaylistStore::kExists;
    missing_->FileMissing(folder, b.missing);
    return PlaylistStore::kMissing;
}

RowChecks::Outcome RowChecks::Check(std::size_t row, bool scanning, Batch& batch) {
    Batch::State& b = *batch.state_;
    bool asUtf8 = false, escaped = false;
    std::size_t prefix = 0;
    {
        Gate::Pass pass(*gate_, b.stripe);
        if (!pass) return Outcome::Closed;
        asUtf8 = scanning && !store_.EncodingSettled() && !store_.LocationIsAscii(row);
        const LocationForm form = store_.Form(row);
        if (form == LocationForm::Stream) {
            asUtf8 ? store_.SetCheckedIfUtf8(row, PlaylistStore::kNotAsked)
                   : store_.SetChecked(row, PlaylistStore::kNotAsked);
            pass.Counted(asUtf8);
            return asUtf8 ? Outcome::CheckedAsUtf8 : Outcome::Checked;
        }
        prefix = asUtf8 ? store_.LocationTextAsUtf8(row, b.location)
                        : store_.LocationText(row, b.location);
        escaped = form == LocationForm::Path && HasPercentEscape(store_.Location(row));
    }
    std::optional<PlaylistStore::CheckResult> result = Ask(row, !asUtf8, batch);
    if (!result) return Outcome::HandedOver;
    // A path with percent escapes that names no file may name one decoded (some players write
    // their playlists' relative lines so); a file may really be called "50%20off".
    if (*result == PlaylistStore::kMissing && escaped) {
        PercentDecode(b.location, prefix);
        if (MayAsk(KindOf(b.location), onNetwork_) && checker_.Exists(b.location))
            result = PlaylistStore::kFoundDecoded;
    }
    Gate::Pass pass(*gate_, b.stripe);
    if (!pass) return Outcome::Closed;
    asUtf8 ? store_.SetCheckedIfUtf8(row, *result) : store_.SetChecked(row, *result);
    pass.Counted(asUtf8);
    return asUtf8 ? Outcome::CheckedAsUtf8 : Outcome::Checked;
}

RowChecks::Outcome RowChecks::Recheck(std::size_t row, Batch& batch) {
    {
        const Gate::Pass pass(*gate_, batch.state_->stripe);
        if (!pass) return Outcome::Closed;
        if (store_.Checked(row)) return Outcome::Kept;
        // The result as UTF-8 goes, a decoded form it found included.
        store_.ForgetCheck(row);
    }
    return Check(row, false, batch);
}

std::size_t RowChecks::CheckHanded(Batch& batch) {
    std::size_t checked = 0;
    std::vector<std::size_t>& handed = batch.state_->handed;
    while (!handed.empty()) {
        std::vector<std::size_t> rows;
        rows.swap(handed);
        for (const std::size_t row : rows) {
            const Outcome outcome = Check(row, false, batch);
            if (outcome == Outcome::Closed) return checked;
            if (outcome == Outcome::Checked) ++checked;
        }
    }
    return checked;
}

}  // namespace sonvista
