#include "core/playlist.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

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

    explicit FolderMemo(FileProbe& probe) : probe_(probe) {}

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
    FileProbe& probe_;
    std::atomic<bool> anyMissing_{false};
    std::mutex mutex_;
    std::unordered_map<std::u16string, bool, Hash, std::equal_to<>> answers_;
};

}  // namespace

LoadResult LoadPlaylist(EntryReader& reader, std::u16string_view path, PlaylistState& state,
                        TypeIconCache& cache, PlaylistStore& store, FileProbe& probe,
                        TypeIcons& icons, ProbeRunner& runner) {
    state.EntryLocation.clear();
    state.EntryName.clear();
    store.Begin(path);

    // The existence of the rows of a batch. A folder found missing answers for the rest of its
    // files. What a batch needs for itself is its own, never thread_local: with the mingw-w64
    // thread library a worker's thread_local storage can be freed before the destructors of
    // the objects in it have run, as the thread ends.
    FolderMemo folders(probe);
    struct Batch {
        std::u16string location;
        FolderMemo::LastFolder last;
    };
    const bool onNetwork = probe.OnNetwork(std::u16string(path));
    auto test = [&](std::size_t row, bool asUtf8, Batch& batch) {
        auto answer = [&](PlaylistStore::Answer a) {
            asUtf8 ? store.SetAnswerIfUtf8(row, a) : store.SetAnswer(row, a);
        };
        if (store.Form(row) == LocationForm::Stream) return answer(PlaylistStore::kNotAsked);
        std::u16string& location = batch.location;
        const std::size_t prefix =
            asUtf8 ? store.LocationTextAsUtf8(row, location) : store.LocationText(row, location);
        if (!MayAsk(KindOf(location), onNetwork)) return answer(PlaylistStore::kNotAsked);
        const std::u16string_view folder = FolderOf(location);
        if (!folders.KnownMissing(folder, batch.last)) {
            if (probe.Exists(location)) return answer(PlaylistStore::kExists);
            folders.FileMissing(folder, batch.last);
        }
        // A path with percent escapes that names no file may name one decoded (some players
        // write their playlists' relative lines so); a file may really be called "50%20off".
        if (store.Form(row) == LocationForm::Path && HasPercentEscape(store.Location(row))) {
            PercentDecode(location, prefix);
            if (MayAsk(KindOf(location), onNetwork) && probe.Exists(location))
                return answer(PlaylistStore::kFoundDecoded);
        }
        answer(PlaylistStore::kMissing);
    };
    // Until the file's encoding is settled, a location in ASCII reads the same in any, and any
    // other is read as UTF-8, which the file is if it stays valid; if it does not, that row is
    // tested again once the scan is done.
    std::atomic<bool> again{false};
    auto testWhileScanning = [&](std::size_t first, std::size_t last) {
        Batch batch;
        for (std::size_t row = first; row < last; ++row) {
            const bool asUtf8 = !store.EncodingSettled() && !store.LocationIsAscii(row);
            test(row, asUtf8, batch);
            if (asUtf8) again.store(true, std::memory_order_relaxed);
        }
    };

    // 1. The file's entries into the store, each with its location as read, tested on the
    // runner's threads while the scan goes on. The texts are decoded in the file's encoding as
    // soon as it is settled, at the latest at the end of the file.
    bool full = false;
    ReadEnd end = ReadEnd::Complete;
    runner.Run(
        [&](RowFeed& feed) {
            constexpr std::size_t kPublishEvery = 32;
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
            end = reader.Read(state, emit);
            if (!store.EncodingSettled()) store.SetEncoding(reader.Encoding());
            feed.Publish(store.Count());
        },
        testWhileScanning);
    // 2. The rows read as UTF-8 in a file that turned out otherwise.
    if (again.load(std::memory_order_relaxed) && store.Encoding() != TextEncoding::Utf8) {
        runner.Run([&](RowFeed& feed) { feed.Publish(store.Count()); },
                   [&](std::size_t first, std::size_t last) {
                       Batch batch;
                       for (std::size_t row = first; row < last; ++row) {
                           if (store.Tested(row)) continue;
                           // The answer as UTF-8 goes, a decoded form it found included.
                           store.SetAnswer(row, PlaylistStore::kMissing);
                           test(row, false, batch);
                       }
                   });
    }

    // 3. The type icons in file order, here: each new type takes the next image, and the
    // shell's icon index passes from one lookup to the next.
    std::u16string location;
    for (std::size_t row = 0; row < store.Count(); ++row) {
        if (store.NotAsked(row)) store.SetImage(row, kNotAskedImage);
        if (!store.Exists(row)) continue;
        const std::size_t prefix = store.LocationText(row, location);
        const std::u16string_view extension =
            TypeIconCache::ExtensionOf(std::u16string_view(location).substr(prefix));
        store.SetImage(row, cache.IndexOf(extension, location, icons));
    }
    if (full) return LoadResult::StoreFull;
    return end == ReadEnd::Damaged ? LoadResult::Damaged : LoadResult::Done;
}

}  // namespace sonvista
