#include "core/scanner.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#if defined(__SSE2__) && !defined(SONVISTA_NO_SIMD)
#include <emmintrin.h>
#define SONVISTA_SCAN_SSE2 1
#endif

namespace sonvista {
namespace {

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;
constexpr unsigned char kHash = 0x23;
constexpr unsigned char kComma = 0x2C;

// Reads the file in 64 KiB blocks. Each block is looked at once, 64 bytes at a time, for where
// its lines end (every CR and LF) and where its commas are; the lines are then taken whole, one
// after the other, from that list. A line that a block cuts off goes on in the next one: what
// it still owes is kept in `at_`.
class Scanner {
  public:
    Scanner(ByteSource& source, PlaylistState& state) : source_(source), state_(state) {}

    // Reads to the end of the file, or until emit() returns false, and closes the file.
    template <class EmitEntry>
    void Run(EmitEntry& emit) {
        bool going = true;
        while (going && Fill())
            going = ScanBlock(emit);
        // End of file: the file is closed, and a location cut off by it is listed only if it
        // has more than 3 characters.
        source_.Close();
        if (!going) return;
        if (state_.EntryLocation.size() > 3 && !IsBlank(state_.EntryLocation)) emit();
    }

  private:
    // What the bytes before the block left owing.
    enum class At : unsigned char {
        LineStart,    // nothing: the block starts a line, whose first byte '#' makes a comment
        CommentHead,  // a comment line whose bytes up to its first comma are dropped
        CommentName,  // a comment line past its first comma: the rest is name text
        Location,     // a location line: its bytes up to the line end
        SkipLf,       // a comment's or blank line's CR: one LF after it is skipped
        LocationLf,   // a location's CR: one LF after it is skipped
        LocationNext  // a location line has ended: the entry is complete once a byte follows
    };

    // Whether a text holds nothing but spaces and tabs (or nothing at all). Most lines start
    // with another byte, which settles it at once.
    static bool IsBlank(const std::string& text) {
        if (!text.empty() && text[0] != ' ' && text[0] != '\t') return false;
        return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
    }

    // Where the first comma in [from, to) of the block is, or `to`.
    std::size_t CommaIn(std::size_t from, std::size_t to) const {
        if (from >= to) return to;
        std::size_t word = from / 64;
        std::uint64_t bits = commas_[word] & (~std::uint64_t{0} << (from % 64));
        while (bits == 0) {
            if (++word * 64 >= to) return to;
            bits = commas_[word];
        }
        return std::min(to, word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
    }

    // The comment line's bytes in [from, to): up to its first comma they are dropped (`at_` is
    // CommentHead until one comes), after it they are name text.
    void TakeComment(std::size_t from, std::size_t to) {
        if (at_ == At::CommentHead) {
            const std::size_t comma = CommaIn(from, to);
            if (comma == to) return;
            at_ = At::CommentName;
            from = comma + 1;
        }
        state_.EntryName.append(reinterpret_cast<const char*>(block_.get()) + from, to - from);
    }

    enum class Step { Next, Carry, Stop };

    // Scans the block: every line that ends in it, and what starts a line it cuts off. False
    // when emit() says to stop.
    template <class EmitEntry>
    bool ScanBlock(EmitEntry& emit) {
        const unsigned char* const b = block_.get();
        const std::size_t end = end_;
        const std::size_t lineEnds = FindLineEnds();
        std::size_t pos = 0;   // where the next line starts
        std::size_t next = 0;  // the index in ends_ of the next line end at or after pos

        // After the line that ends at `e` (a CR or an LF; `next` is past it): moves past the
        // line end, a CR taking one LF right after it along. A location line's entry is
        // complete once a byte follows.
        auto endLine = [&](std::size_t e, bool location) {
            pos = e + 1;
            if (b[e] == kCR) {
                if (pos == end) {
                    at_ = location ? At::LocationLf : At::SkipLf;
                    return Step::Carry;
                }
                if (b[pos] == kLF) {
                    ++pos;
                    ++next;  // that LF is the next line end
                }
            }
            at_ = At::LineStart;
            if (!location) return Step::Next;
            if (pos == end) {
                at_ = At::LocationNext;
                return Step::Carry;
            }
            return emit() ? Step::Next : Step::Stop;
        };
        // A location line's bytes up to its end at `e` have been taken: a line of nothing but
        // spaces and tabs is no entry, and the name waits for the next one.
        auto endLocation = [&](std::size_t e) {
            const bool blank = IsBlank(state_.EntryLocation);
            if (blank) state_.EntryLocation.clear();
            return endLine(e, !blank);
        };

        // What the block before left owing.
        Step step = Step::Next;
        switch (at_) {
            case At::LineStart:
                break;
            case At::SkipLf:
            case At::LocationLf:
                if (b[0] == kLF) {
                    pos = 1;
                    next = 1;
                }
                if (at_ == At::SkipLf) {
                    at_ = At::LineStart;
                    break;
                }
                if (pos == end) {
                    at_ = At::LocationNext;
                    return true;
                }
                [[fallthrough]];
            case At::LocationNext:
                at_ = At::LineStart;
                if (!emit()) return false;
                break;
            case At::CommentHead:
            case At::CommentName:
            case At::Location: {
                const std::size_t e = lineEnds != 0 ? ends_[0] : end;
                if (at_ == At::Location)
                    state_.EntryLocation.append(reinterpret_cast<const char*>(b), e);
                else
                    TakeComment(0, e);
                if (e == end) return true;  // the line goes on in the next block
                next = 1;
                step = at_ == At::Location ? endLocation(e) : endLine(e, false);
                break;
            }
        }

        // Whole lines, each taken at once.
        while (step == Step::Next && pos < end) {
            const std::size_t e = next < lineEnds ? ends_[next++] : end;
            if (b[pos] == kHash) {
                at_ = At::CommentHead;
                TakeComment(pos + 1, e);
                if (e == end) return true;  // the line goes on in the next block
                step = endLine(e, false);
            } else {
                state_.EntryLocation.append(reinterpret_cast<const char*>(b) + pos, e - pos);
                if (e == end) {
                    at_ = At::Location;
                    return true;
                }
                step = endLocation(e);
            }
        }
        return step != Step::Stop;
    }

    // Lists where each CR and LF of the block is in ends_ (returning how many there are), and
    // marks where its commas are in commas_.
    std::size_t FindLineEnds() {
        const unsigned char* const b = block_.get();
        // Room for an end at every byte, and for the places written past the last one.
        if (endsRoom_ < end_ + 4) {
            endsRoom_ = std::max(end_, endsRoom_ * 2) + 4;
            ends_ = std::make_unique_for_overwrite<std::uint32_t[]>(endsRoom_);
        }
        std::size_t count = 0;
        for (std::size_t at = 0; at < end_; at += 64) {
            std::uint64_t lineEnds = 0, commas = 0;
#if defined(SONVISTA_SCAN_SSE2)
            const __m128i cr = _mm_set1_epi8(static_cast<char>(kCR));
            const __m128i lf = _mm_set1_epi8(static_cast<char>(kLF));
            const __m128i comma = _mm_set1_epi8(static_cast<char>(kComma));
            for (int i = 0; i < 4; ++i) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at) + i);
                const auto ends = static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
                const auto found =
                    static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma)));
                lineEnds |= std::uint64_t{ends} << (16 * i);
                commas |= std::uint64_t{found} << (16 * i);
            }
#else
            for (int i = 0; i < 8; ++i) {
                std::uint64_t word;
                std::memcpy(&word, b + at + 8 * i, 8);
                lineEnds |= Gather(ZeroBytes(word ^ Repeat(kCR)) | ZeroBytes(word ^ Repeat(kLF)))
                            << (8 * i);
                commas |= Gather(ZeroBytes(word ^ Repeat(kComma))) << (8 * i);
            }
#endif
            commas_[at / 64] = commas;
            // Four places are written whatever the count (each at most once more than there
            // are line ends), so that the usual word, with fewer, takes no branch per end.
            std::uint32_t* out = ends_.get() + count;
            std::uint32_t* const first = out;
            const auto base = static_cast<std::uint32_t>(at);
            for (int i = 0; i < 4; ++i) {
                *out = base + static_cast<std::uint32_t>(std::countr_zero(lineEnds));
                out += lineEnds != 0;
                lineEnds &= lineEnds - 1;
            }
            for (; lineEnds != 0; lineEnds &= lineEnds - 1)
                *out++ = base + static_cast<std::uint32_t>(std::countr_zero(lineEnds));
            count += static_cast<std::size_t>(out - first);
        }
        return count;
    }

#if !defined(SONVISTA_SCAN_SSE2)
    static constexpr std::uint64_t Repeat(unsigned char byte) {
        return 0x0101010101010101u * byte;
    }
    // The top bit of each byte that is 0, and no other bit.
    static constexpr std::uint64_t ZeroBytes(std::uint64_t word) {
        constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
        return ~(((word & kLow7) + kLow7) | word | kLow7);
    }
    // Those top bits as eight bits, the first byte's lowest.
    static constexpr std::uint64_t Gather(std::uint64_t tops) {
        return (tops * 0x02040810204081u) >> 56;
    }
#endif

    bool Fill() {
        if (!block_) {
            // The padding lets the last 64 bytes of a block be looked at whole.
            block_ = std::make_unique_for_overwrite<unsigned char[]>(kBlockSize + 64);
            commas_ = std::make_unique_for_overwrite<std::uint64_t[]>(kBlockSize / 64);
        }
        const std::size_t n = source_.Read(block_.get(), kBlockSize);
        end_ = n < kBlockSize ? n : kBlockSize;
        // Bytes past the end are neither a line end nor a comma.
        std::memset(block_.get() + end_, 0, 64);
        return end_ != 0;
    }

    static constexpr std::size_t kBlockSize = 64 * 1024;

    ByteSource& source_;
    PlaylistState& state_;
    At at_ = At::LineStart;
    std::unique_ptr<unsigned char[]> block_;
    std::size_t end_ = 0;
    std::unique_ptr<std::uint32_t[]> ends_;    // where the block's lines end, in order
    std::size_t endsRoom_ = 0;                 // as the blocks read so far needed it
    std::unique_ptr<std::uint64_t[]> commas_;  // a bit for each comma of the block
};

}  // namespace

void ScanPlaylist(ByteSource& source, PlaylistState& state, const std::function<bool()>& entry) {
    Scanner(source, state).Run(entry);
}

}  // namespace sonvista
