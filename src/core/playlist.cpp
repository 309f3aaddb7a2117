#include "core/playlist.h"

#include <algorithm>
#include <cstring>

namespace sonvista {
namespace {

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;
constexpr unsigned char kHash = 0x23;
constexpr unsigned char kComma = 0x2C;

// Reads the file byte by byte as far as the rules go, but takes the bytes from 64 KiB blocks
// and moves over whole runs of ordinary bytes at once. Where a line ends matters only at a CR;
// everything between is copied as it stands.
class Scanner {
  public:
    Scanner(ByteSource& source, PlaylistState& state) : source_(source), state_(state) {}

    template <class EmitEntry>
    void Run(EmitEntry& emit) {
        enum class At {
            LineStart,    // first byte of a line: '#' starts a comment line
            CommentHead,  // comment bytes up to its first comma are dropped
            CommentName,  // the rest of the comment line is name text
            CommentEnd,   // after a comment's CR: one LF is skipped
            Location,     // location bytes up to the CR
            LocationEnd,  // after a location's CR: one LF is skipped
            LocationNext  // the line end is skipped; the entry is complete once a byte follows
        };
        At at = At::LineStart;
        while (pos_ < end_ || Fill()) {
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
                    at = TakeLine(begin, avail, state_.EntryName) ? At::CommentEnd : at;
                    break;
                case At::CommentHead: {
                    // Up to the first comma the bytes are dropped; after it they are name text
                    // up to the CR. A comma after the CR belongs to another line.
                    const auto* cr =
                        static_cast<const unsigned char*>(std::memchr(begin, kCR, avail));
                    const std::size_t line = cr ? static_cast<std::size_t>(cr - begin) : avail;
                    const auto* comma =
                        static_cast<const unsigned char*>(std::memchr(begin, kComma, line));
                    if (comma) {
                        const auto skip = static_cast<std::size_t>(comma - begin) + 1;
                        state_.EntryName.append(reinterpret_cast<const char*>(comma + 1),
                                                line - skip);
                    }
                    pos_ += cr ? line + 1 : line;
                    at = cr ? At::CommentEnd : comma ? At::CommentName : At::CommentHead;
                    if (!cr) break;
                }
                    // Each step below goes on as far as the bytes of this block allow.
                    [[fallthrough]];
                case At::CommentEnd:
                    if (!SkipLineEnd()) break;
                    at = At::LineStart;
                    break;
                case At::Location:
                    if (!TakeLine(begin, avail, state_.EntryLocation)) break;
                    at = At::LocationEnd;
                    [[fallthrough]];
                case At::LocationEnd:
                    if (!SkipLineEnd()) break;
                    at = At::LocationNext;
                    [[fallthrough]];
                case At::LocationNext:
                    if (pos_ == end_) break;  // complete only once a byte follows the line end
                    emit();
                    at = At::LineStart;
                    break;
            }
        }
        // End of file: the file is closed, and a location cut off by it is listed only if it
        // has more than 3 characters.
        source_.Close();
        if (last_ != 0) state_.CurrentChar = block_[last_ - 1];
        state_.BytesRead = 0;
        if (state_.EntryLocation.size() > 3) emit();
    }

  private:
    // After a line's CR: one LF directly after it is skipped. False while that byte has not
    // come yet.
    bool SkipLineEnd() {
        if (pos_ == end_) return false;
        if (block_[pos_] == kLF) ++pos_;
        return true;
    }

    // Appends the bytes up to the next CR to `text`; true (and the CR consumed) if one came.
    bool TakeLine(const unsigned char* begin, std::size_t avail, std::string& text) {
        const void* cr = std::memchr(begin, kCR, avail);
        const std::size_t n =
            cr ? static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - begin) : avail;
        text.append(reinterpret_cast<const char*>(begin), n);
        pos_ += cr ? n + 1 : n;
        return cr != nullptr;
    }

    bool Fill() {
        if (block_.empty()) block_.resize(kBlockSize);
        const std::size_t n = source_.Read(block_.data(), block_.size());
        pos_ = 0;
        end_ = n < block_.size() ? n : block_.size();
        if (end_ != 0) last_ = end_;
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
};

}  // namespace

std::string_view TypeIconCache::ExtensionOf(std::string_view location) {
    const std::size_t dot = location.rfind('.');
    return dot == std::string_view::npos ? location : location.substr(dot + 1);
}

int TypeIconCache::GetIconIndex(std::string& location, const std::string& playlistPath,
                                FileProbe& probe, TypeIcons& icons) {
    // No drive: the playlist's first two characters go in front ("D:", or "\\" for a playlist
    // on a network path), so the location is relative to that drive's current directory.
    std::size_t drive = 0;
    if (location.size() < 2 || location[1] != ':') {
        drive = std::min<std::size_t>(playlistPath.size(), 2);
        location.insert(0, playlistPath, 0, drive);
    }

    if (!probe.Exists(location)) return 0;

    // The extension is the location's own, as it was before a drive went in front.
    const std::string_view extension = ExtensionOf(std::string_view(location).substr(drive));
    if (auto found = SlotOf.find(extension); found != SlotOf.end()) return found->second;

    // A new type: its image goes to the end of the list, so image k stays slot k.
    icons.AppendIconFor(location, TypeIconIndex);
    ExtCache.emplace_back(extension);
    const int slot = ExtCount();
    SlotOf.emplace(ExtCache.back(), slot);
    return slot;
}

void LoadPlaylist(ByteSource& source, const std::string& path, PlaylistState& state, ListRows& rows,
                  EntryIcons& icons) {
    state.PlaylistPath = path;
    state.EntryLocation.clear();
    state.EntryName.clear();

    auto emit = [&] {
        // The image index is asked for before the location is listed: it may gain a drive.
        const int image = icons.GetIconIndex();
        rows.AddRow(state.EntryName, image, state.EntryLocation);
        state.EntryLocation.clear();
        state.EntryName.clear();
    };
    Scanner(source, state).Run(emit);
}

void LoadPlaylist(ByteSource& source, const std::string& path, PlaylistState& state,
                  TypeIconCache& cache, ListRows& rows, FileProbe& probe, TypeIcons& icons) {
    struct Cached final : EntryIcons {
        Cached(PlaylistState& s, TypeIconCache& c, FileProbe& p, TypeIcons& i)
            : state(s), cache(c), probe(p), icons(i) {}
        int GetIconIndex() override {
            return cache.GetIconIndex(state.EntryLocation, state.PlaylistPath, probe, icons);
        }
        PlaylistState& state;
        TypeIconCache& cache;
        FileProbe& probe;
        TypeIcons& icons;
    } cached(state, cache, probe, icons);
    LoadPlaylist(source, path, state, rows, cached);
}

}  // namespace sonvista
