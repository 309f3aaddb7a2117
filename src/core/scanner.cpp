#include "core/scanner.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace sonvista {
namespace {

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;
constexpr unsigned char kHash = 0x23;
constexpr unsigned char kComma = 0x2C;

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
        nextCr_ = nextLf_ = kUnknown;
        return end_ != 0;
    }

    static constexpr std::size_t kBlockSize = 64 * 1024;

    ByteSource& source_;
    PlaylistState& state_;
    std::vector<unsigned char> block_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    // Where LineEndFrom last found each line end in this block (end_ for none), or kUnknown.
    static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
    std::size_t nextCr_ = kUnknown, nextLf_ = kUnknown;
};

}  // namespace

void ScanPlaylist(ByteSource& source, PlaylistState& state, const std::function<bool()>& entry) {
    Scanner(source, state).Run(entry);
}

}  // namespace sonvista
