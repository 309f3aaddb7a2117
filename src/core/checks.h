// Whether a playlist's rows name existing files: the system's check of one location, the
// listings of whole folders, what a load learns about its folders and the session about its
// volumes, and the rule that checks one row with all of these. Portable: the system comes in
// through FileChecker.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/paths.h"
#include "core/store.h"

namespace sonvista {

// Hashes a text for the maps keyed by folders and volumes, which are looked up by views.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view s) const noexcept {
        return std::hash<std::u16string_view>{}(s);
    }
};

// A folder's entries as one listing of it gave them: each name exactly as the folder holds it,
// and whether it is a file that exists by the existence check's rule.
class FolderListing {
  public:
    // `longest`: a location longer than this (up to its first NUL) is one the system's single
    // check refuses, and so does the listing.
    explicit FolderListing(std::size_t longest) noexcept : longest_(longest) {}
    void Add(std::u16string name, bool exists);
    std::size_t Size() const noexcept { return names_.size(); }
    // For a location whose folder (FolderOf) is the listed one, `folderLength` units long:
    // whether it names an existing file, when the listing knows its name exactly as written;
    // nothing when it cannot tell (a short name, a name in another case, one the system would
    // change or take as a pattern), and the file is checked alone.
    std::optional<bool> Exists(std::u16string_view location, std::size_t folderLength) const;

  private:
    std::size_t longest_;
    std::unordered_map<std::u16string, bool, TextHash, std::equal_to<>> names_;
};

// Whether a location names an existing file (wildcards match; a directory does not count;
// nor does a file whose last-write time is not an MS-DOS date). Asked from several threads at
// once. Locations are UTF-16, as the system's wide calls take them.
class FileChecker {
  public:
    virtual ~FileChecker() = default;
    virtual bool Exists(const std::u16string& location) = 0;
    // Whether `folder` (a location up to and including its last separator) surely does not
    // exist, so that nothing in it does. Asked at most a few times per folder and load, once a
    // file in it was found missing; "not sure" is false.
    virtual bool FolderMissing(const std::u16string& folder) {
        (void)folder;
        return false;
    }
    // Whether `path` (a playlist's full path) lies on another machine: a network path, or a
    // drive the system reports as remote. Only then are the network paths in it checked.
    virtual bool OnNetwork(const std::u16string& path) { return KindOf(path) == PathKind::Network; }
    // How long a single check must take for a listing of its folder to pay: checks that wait on
    // the storage (a share's round trip) rather than compute. A file on a local disk is
    // answered within tens of microseconds, and there a listing, which Wine makes by looking at
    // every entry of the folder (at every one of a huge folder before the first), costs more
    // than it saves.
    virtual std::chrono::microseconds ListingPaysAfter() const {
        return std::chrono::microseconds(250);
    }
    // Lists `folder` (as FolderMissing takes it) in one go, when it holds at most `room`
    // entries; nothing when it cannot be listed, and `tooMany` says whether that was for its
    // size. Its files are then checked one by one.
    virtual std::unique_ptr<FolderListing> ListFolder(const std::u16string& folder,
                                                      std::size_t room, bool& tooMany) {
        (void)folder, (void)room;
        tooMany = false;
        return nullptr;
    }
};

// The volume a folder lies on, as the session remembers volumes: "X:" for a drive, in capitals,
// and "\\SERVER\SHARE" for a share, in ASCII capitals ("\\?\" forms read as the others). Empty
// for any other folder, which is not remembered.
std::u16string VolumeOf(std::u16string_view folder);

// What the session has learnt about the volumes its loads checked: which of them wait on the
// storage (a share, a drive waking up), and how many workers their checks last reached. Shared
// by every load and its threads.
class SlowVolumes {
  public:
    bool Slow(std::u16string_view volume) const;
    // Whether any volume is known slow: read without the lock, so that a session on local
    // disks never takes it.
    bool AnySlow() const noexcept { return any_.load(std::memory_order_acquire); }
    // The workers the checks on a slow volume last reached; 0 when none is known.
    unsigned Workers(std::u16string_view volume) const;
    void MarkSlow(std::u16string_view volume);
    void Reached(std::u16string_view volume, unsigned workers);

  private:
    std::atomic<bool> any_{false};
    mutable std::mutex mutex_;
    // Guarded by mutex_: each slow volume and the workers its checks last reached.
    std::unordered_map<std::u16string, unsigned, TextHash, std::equal_to<>> slow_;
};

class FolderListings;
class MissingFolders;

// The checks of one load's rows, shared by the load's threads. The rows are the window's: a
// thread reads a row and writes its result only inside a pass of the gate, never across a call
// to the system, and Close shuts the gate, so that a load stopped while its threads sit in slow
// calls lets go of the rows at once; what those threads do when their calls come back stays
// in this object, which the last of them frees.
class RowChecks {
  public:
    RowChecks(PlaylistStore& store, FileChecker& checker, SlowVolumes& volumes, bool onNetwork);
    ~RowChecks();
    RowChecks(const RowChecks&) = delete;
    RowChecks& operator=(const RowChecks&) = delete;

    // What one batch of rows keeps for itself, on the thread that checks it.
    class Batch {
      public:
        explicit Batch(RowChecks& checks);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        friend class RowChecks;
        struct State;
        std::unique_ptr<State> state_;
    };

    // How a row's check went.
    enum class Outcome : std::uint8_t {
        Checked,        // its result holds in the settled encoding
        CheckedAsUtf8,  // it holds if the file turns out to be UTF-8
        HandedOver,     // the check listing its folder gives its result
        Kept,           // Recheck: the result it had holds
        Closed,         // the gate is shut: nothing was written
    };
    // Checks one row. While the file is still `scanning`, a location in ASCII reads the same in
    // any encoding, and any other is read as UTF-8, which the file is if it stays valid.
    Outcome Check(std::size_t row, bool scanning, Batch& batch);
    // Checks a row read as UTF-8 again in the settled encoding, unless its result holds.
    Outcome Recheck(std::size_t row, Batch& batch);
    // Checks the rows handed to the batch's listings; returns how many it checked.
    std::size_t CheckHanded(Batch& batch);

    // How many workers the checks want: more once they meet a volume known to be slow. The
    // runner starts them as it can; 0 leaves it to the runner.
    std::atomic<unsigned>& WantWorkers() noexcept { return wantWorkers_; }

    // Shuts the gate: once it returns, no thread reads or writes a row of the store. It waits
    // only for the passes under way, each a few reads or writes, never a call.
    void Close() noexcept;

    // How many rows have a result that holds: those checked in the settled encoding, and if
    // `utf8`, those checked as UTF-8 too. Frozen once the gate is shut.
    std::size_t Checked(bool utf8) const noexcept;

  private:
    class Gate;
    // Whether `row` exists: the system's answer, from a listing of its folder, or from its
    // folder's absence; nothing when the row was handed over.
    std::optional<PlaylistStore::CheckResult> Ask(std::size_t row, bool handOver, Batch& batch);

    PlaylistStore& store_;
    FileChecker& checker_;
    const bool onNetwork_;
    std::atomic<unsigned> wantWorkers_{0};
    std::unique_ptr<Gate> gate_;
    std::unique_ptr<MissingFolders> missing_;
    std::unique_ptr<FolderListings> listings_;
};

}  // namespace sonvista
