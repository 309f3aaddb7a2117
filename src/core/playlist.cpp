#include "core/playlist.h"

#include "core/playlist_text.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace sonvista {
namespace {

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;
constexpr unsigned char kHash = 0x23;
constexpr unsigned char kComma = 0x2C;

// Whether the system may be asked about a path of this kind: a local one always, another
// machine's only for a playlist that came from the network itself, a device never.
bool MayAsk(PathKind kind, bool playlistOnNetwork) {
    return kind == PathKind::Local || (kind == PathKind::Network && playlistOnNetwork);
}

// Reads the file byte by byte as far as the rules go, but takes the bytes from 64 KiB blocks
// and moves over whole runs of ordinary bytes at once. Where a line ends matters only at a CR
// or an LF; everything between is copied as it stands.
class Scanner {
  public:
    Scanner(ByteSource& source, PlaylistState& state) : source_(source), state_(state) {}

    // Reads to the end of the file, or until emit() returns false, and closes the file.
    template <class EmitEntry>
    void Run(EmitEntry& emit) {
        enum class At {
            LineStart,    // first byte of a line: '#' starts a comment line
            CommentHead,  // comment bytes up to its first comma are dropped
            CommentName,  // the rest of the comment line is name text
            CommentEnd,   // after a comment's CR: one LF is skipped
            Location,     // location bytes up to the line end
            LocationEnd,  // after a location's CR: one LF is skipped
            LocationNext  // the line end is skipped; the entry is complete once a byte follows
        };
        At at = At::LineStart;
        bool going = true;
        while (going && (pos_ < end_ || Fill())) {
            const unsigned char* const begin = block_.data() + pos_;
            const std::size_t avail = end_ - pos_;
            switch (at) {
                case At::LineStart:
                    if (*begin == kHash) {
                        ++pos_;
                        at = At::CommentHead;
                    } else {
                        at = At::Location;
                    }
                    break;
                case At::CommentName:
                    switch (TakeLine(begin, avail, state_.EntryName)) {
                        case kCR:
                            at = At::CommentEnd;
                            break;
                        case kLF:
                            at = At::LineStart;
                            break;
                        default:
                            break;
                    }
                    break;
                case At::CommentHead: {
                    // Up to the first comma the bytes are dropped; after it they are name text
                    // up to the line end. A comma after it belongs to another line.
                    const std::size_t line = LineEndFrom(pos_) - pos_;
                    const auto* comma =
                        static_cast<const unsigned char*>(std::memchr(begin, kComma, line));
                    if (comma) {
                        const auto skip = static_cast<std::size_t>(comma - begin) + 1;
                        state_.EntryName.append(reinterpret_cast<const char*>(comma + 1),
                                                line - skip);
                    }
                    pos_ += line;
                    if (pos_ == end_) {
                        at = comma ? At::CommentName : At::CommentHead;
                        break;
                    }
                    at = block_[pos_++] == kCR ? At::CommentEnd : At::LineStart;
                    if (at == At::LineStart) break;
                }
                    // Each step below goes on as far as the bytes of this block allow.
                    [[fallthrough]];
                case At::CommentEnd:
                    if (!SkipLineEnd()) break;
                    at = At::LineStart;
                    break;
                case At::Location: {
                    const unsigned char ended = TakeLine(begin, avail, state_.EntryLocation);
                    if (ended == 0) break;
                    // A line of nothing but spaces and tabs is no entry: the name waits for
                    // the next one.
                    if (IsBlank(state_.EntryLocation)) {
                        state_.EntryLocation.clear();
                        at = ended == kCR ? At::CommentEnd : At::LineStart;
                        break;
                    }
                    // After an LF the entry waits only for a byte to follow; after a CR, one
                    // LF is skipped first.
                    at = ended == kCR ? At::LocationEnd : At::LocationNext;
                    break;
                }
                case At::LocationEnd:
                    if (!SkipLineEnd()) break;
                    at = At::LocationNext;
                    [[fallthrough]];
                case At::LocationNext:
                    if (pos_ == end_) break;  // complete only once a byte follows the line end
                    going = emit();
                    at = At::LineStart;
                    break;
            }
        }
        // End of file: the file is closed, and a location cut off by it is listed only if it
        // has more than 3 characters.
        source_.Close();
        if (!going) return;
        if (last_ != 0) state_.CurrentChar = block_[last_ - 1];
        state_.BytesRead = 0;
        if (state_.EntryLocation.size() > 3 && !IsBlank(state_.EntryLocation)) emit();
    }

  private:
    // Whether a line holds nothing but spaces and tabs (or nothing at all).
    static bool IsBlank(const std::string& line) {
        return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
    }

    // After a line's CR: one LF directly after it is skipped. False while that byte has not
    // come yet.
    bool SkipLineEnd() {
        if (pos_ == end_) return false;
        if (block_[pos_] == kLF) ++pos_;
        return true;
    }

    // Where the next CR or LF at or after `from` is in the block, or the block's end. Each of
    // the two is looked for once per block and then again only past where it was found, so a
    // file whose lines end in one never has the other looked for line by line.
    std::size_t LineEndFrom(std::size_t from) {
        auto next = [&](std::size_t& cached, unsigned char byte) {
            if (cached == kUnknown || cached < from) {
                const void* found = std::memchr(block_.data() + from, byte, end_ - from);
                cached = found ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) -
                                                          block_.data())
                               : end_;
            }
            return cached;
        };
        return std::min(next(nextCr_, kCR), next(nextLf_, kLF));
    }

    // Appends the bytes up to the next line end to `text` and takes the CR or LF that ends it,
    // returning it; 0 when the block ends first.
    unsigned char TakeLine(const unsigned char* begin, std::size_t avail, std::string& text) {
        const std::size_t n = LineEndFrom(pos_) - pos_;
        text.append(reinterpret_cast<const char*>(begin), n);
        pos_ += n;
        return n < avail ? block_[pos_++] : 0;
    }

    bool Fill() {
        if (block_.empty()) block_.resize(kBlockSize);
        const std::size_t n = source_.Read(block_.data(), block_.size());
        pos_ = 0;
        end_ = n < block_.size() ? n : block_.size();
        if (end_ != 0) last_ = end_;
        nextCr_ = nextLf_ = kUnknown;
        state_.BytesRead = static_cast<std::uint32_t>(end_ != 0);
        return end_ != 0;
    }

    static constexpr std::size_t kBlockSize = 64 * 1024;

    ByteSource& source_;
    PlaylistState& state_;
    std::vector<unsigned char> block_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::size_t last_ = 0;
    // Where LineEndFrom last found each line end in this block (end_ for none), or kUnknown.
    static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
    std::size_t nextCr_ = kUnknown, nextLf_ = kUnknown;
};

}  // namespace

std::u16string_view TypeIconCache::ExtensionOf(std::u16string_view location) {
    const std::size_t dot = location.rfind(u'.');
    return dot == std::u16string_view::npos ? location : location.substr(dot + 1);
}

int TypeIconCache::IndexOf(std::u16string_view extension, const std::u16string& location,
                           TypeIcons& icons) {
    if (auto found = SlotOf.find(extension); found != SlotOf.end()) return found->second;

    // A new type: its image goes to the end of the list, so image k stays slot k.
    icons.AppendIconFor(location, TypeIconIndex);
    ExtCache.emplace_back(extension);
    const int slot = ExtCount();
    SlotOf.emplace(ExtCache.back(), slot);
    return slot;
}

int TypeIconCache::GetIconIndex(std::u16string& location, std::u16string_view playlistPath,
                                FileProbe& probe, TypeIcons& icons) {
    const LocationForm form = FormOf(location);
    if (form == LocationForm::Stream) return kNotAskedImage;
    if (form == LocationForm::FileUri) FileUriToPath(location);
    // No drive: the playlist's first two characters go in front ("D:", or "\\" for a playlist
    // on a network path), so the location is relative to that drive's current directory.
    const bool prefixed =
        form == LocationForm::FileUri
            ? UriPathNeedsDrive(location)
            : !HasDrive(location) && !StartsWithTwoSeparators(std::u16string_view(location));
    std::size_t drive = 0;
    if (prefixed) {
        drive = UnitsOfCharacters(playlistPath, 2);
        location.insert(0, playlistPath.substr(0, drive));
    }

    const bool onNetwork = probe.OnNetwork(std::u16string(playlistPath));
    if (!MayAsk(KindOf(location), onNetwork)) return kNotAskedImage;
    if (!probe.Exists(location)) {
        if (form != LocationForm::Path ||
            !HasPercentEscape(std::u16string_view(location).substr(drive)))
            return 0;
        std::u16string decoded = location;
        PercentDecode(decoded, drive);
        if (!MayAsk(KindOf(decoded), onNetwork) || !probe.Exists(decoded)) return 0;
        location = std::move(decoded);
    }

    // The extension is the location's own, as it was before a drive went in front.
    return IndexOf(ExtensionOf(std::u16string_view(location).substr(drive)), location, icons);
}

std::u16string_view FolderOf(std::u16string_view location) {
    const std::size_t nul = location.find(u'\0');
    const std::u16string_view seen = location.substr(0, nul);
    const std::size_t separator = seen.find_last_of(u"\\/");
    if (separator == std::u16string_view::npos || separator == 0) return {};
    // No system takes a longer path; a line of megabytes with separators in it is not asked
    // about (nor copied to be remembered) as a folder.
    constexpr std::size_t kLongestPath = 32767;
    if (separator >= kLongestPath) return {};
    const std::u16string_view folder = seen.substr(0, separator + 1);
    // "a\." or "a\b " may name another folder than the system finds for a file inside it, and
    // a pattern's folder is no folder at all.
    const char16_t last = folder[separator - 1];
    if (last == u'.' || last == u' ' || last == u'\\' || last == u'/') return {};
    if (HasPatternCharacter(folder)) return {};
    return folder;
}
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

LoadResult LoadPlaylist(ByteSource& source, std::u16string_view path, PlaylistState& state,
                        TypeIconCache& cache, PlaylistStore& store, FileProbe& probe,
                        TypeIcons& icons, ProbeRunner& runner) {
    state.PlaylistPath = path;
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
    PlaylistText text(source, NamesUtf8Playlist(path));
    runner.Run(
        [&](RowFeed& feed) {
            constexpr std::size_t kPublishEvery = 32;
            auto emit = [&] {
                if (!store.EncodingSettled() && text.EncodingSettled())
                    store.SetEncoding(text.Encoding());
                if (!store.Append(state.EntryName, state.EntryLocation)) {
                    full = true;
                    return false;
                }
                state.EntryLocation.clear();
                state.EntryName.clear();
                if (store.Count() % kPublishEvery == 0) feed.Publish(store.Count());
                return true;
            };
            Scanner(text, state).Run(emit);
            if (!store.EncodingSettled()) store.SetEncoding(text.Encoding());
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
    return full ? LoadResult::StoreFull : LoadResult::Done;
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
