#include "core/row_filter.h"

#include <algorithm>
#include <bit>
#include <new>

#include "core/name_order.h"
#include "core/store.h"

#if defined(__SSE2__) && !defined(SONVISTA_NO_SIMD)
#include <emmintrin.h>
#define SONVISTA_FILTER_SSE2 1
#endif

namespace sonvista {

namespace {

// Whether ASCII `text` holds `word` (folded, ASCII, not empty), case-blind. The candidates are
// the places where the word's first two characters are, sixteen places at a time.
bool HoldsAscii(std::string_view text, std::string_view word) {
    const std::size_t n = text.size(), m = word.size();
    if (m > n) return false;
    const char* t = text.data();
    auto restMatches = [&](std::size_t at, std::size_t from) {
        for (std::size_t k = from; k < m; ++k)
            if (FoldAscii(t[at + k]) != word[k]) return false;
        return true;
    };
    const std::size_t last = n - m;
    std::size_t i = 0;
#if defined(SONVISTA_FILTER_SSE2)
    if (m >= 2) {
        // A small letter's bit 0x20 set in a byte makes its capital that letter, and nothing
        // else.
        auto isLetter = [](char c) { return c >= 'a' && c <= 'z'; };
        const __m128i case0 = _mm_set1_epi8(isLetter(word[0]) ? 0x20 : 0);
        const __m128i case1 = _mm_set1_epi8(isLetter(word[1]) ? 0x20 : 0);
        const __m128i first = _mm_set1_epi8(word[0]);
        const __m128i second = _mm_set1_epi8(word[1]);
        for (; i + 15 <= last; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + 1));
            auto found = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, case0), first),
                                                _mm_cmpeq_epi8(_mm_or_si128(b, case1), second))));
            for (; found != 0; found &= found - 1)
                if (restMatches(i + static_cast<std::size_t>(std::countr_zero(found)), 2))
                    return true;
        }
    }
#endif
    for (; i <= last; ++i)
        if (FoldAscii(t[i]) == word[0] && restMatches(i, 1)) return true;
    return false;
}

// Whether the text `head` then ASCII `tail` holds `word`, `head` being short and ASCII.
bool HoldsAscii(std::u16string_view head, std::string_view tail, std::string_view word) {
    if (HoldsAscii(tail, word)) return true;
    // The places in the head.
    for (std::size_t at = 0; at < head.size(); ++at) {
        std::size_t k = 0;
        for (; k < word.size(); ++k) {
            const std::size_t i = at + k;
            const char c = i < head.size()                 ? static_cast<char>(head[i])
                           : i - head.size() < tail.size() ? tail[i - head.size()]
                                                           : '\0';
            if (c == '\0' || FoldAscii(c) != word[k]) break;
        }
        if (k == word.size()) return true;
    }
    return false;
}

void Fold(std::u16string& text) {
    FoldCase(text.data(), text.size());
}

// Whether the folded `text` holds the folded `word` (not empty): the candidates are the places
// where the word's first two units are, eight places at a time.
bool Holds(std::u16string_view text, std::u16string_view word) {
    const std::size_t n = text.size(), m = word.size();
    if (m > n) return false;
    const char16_t* t = text.data();
    const std::size_t last = n - m;
    std::size_t i = 0;
#if defined(SONVISTA_FILTER_SSE2)
    if (m >= 2) {
        const __m128i first = _mm_set1_epi16(static_cast<short>(word[0]));
        const __m128i second = _mm_set1_epi16(static_cast<short>(word[1]));
        for (; i + 7 <= last; i += 8) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + 1));
            // Two bits a place.
            auto found = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, second))));
            for (; found != 0; found &= found - 1) {
                const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(found)) / 2;
                found &= found - 1;
                if (text.compare(at + 2, m - 2, word.substr(2)) == 0) return true;
            }
        }
    }
#endif
    for (; i <= last; ++i)
        if (t[i] == word[0] && text.compare(i + 1, m - 1, word.substr(1)) == 0) return true;
    return false;
}

}  // namespace

void RowFilter::Reset() noexcept {
    words_.clear();
    doneWords_.clear();
    std::vector<std::uint64_t>().swap(done_);
    std::vector<std::uint64_t>().swap(work_);
    narrowing_ = false;
    rows_ = next_ = found_ = doneRows_ = matched_ = 0;
    underWay_ = false;
}

bool RowFilter::Start(std::u16string_view text, std::size_t rows) {
    underWay_ = false;
    try {
        std::vector<Word> words;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = std::min(text.find(u' ', at), text.size());
            if (end != at) {
                Word w{std::u16string(text.substr(at, end - at)), {}};
                Fold(w.folded);
                if (std::all_of(w.folded.begin(), w.folded.end(),
                                [](char16_t u) { return u < 0x80; }))
                    w.ascii.assign(w.folded.begin(), w.folded.end());
                words.push_back(std::move(w));
            }
            at = end + 1;
        }
        if (words.empty()) {
            // Every row, at once.
            words_.clear();
            doneWords_.clear();
            std::vector<std::uint64_t>().swap(done_);
            std::vector<std::uint64_t>().swap(work_);
            doneRows_ = rows;
            matched_ = rows;
            return true;
        }
        // Narrows the last text finished: each of its words is in one of the new ones.
        narrowing_ = !doneWords_.empty() && doneRows_ == rows &&
                     std::all_of(doneWords_.begin(), doneWords_.end(), [&](const Word& old) {
                         return std::any_of(words.begin(), words.end(), [&](const Word& w) {
                             return w.folded.find(old.folded) != std::u16string::npos;
                         });
                     });
        work_.assign((rows + 63) / 64, 0);
        words_ = std::move(words);
    } catch (const std::bad_alloc&) {
        return false;
    }
    rows_ = rows;
    next_ = 0;
    found_ = 0;
    underWay_ = true;
    return true;
}

bool RowFilter::Step(const PlaylistStore& store, std::size_t budget) {
    if (!underWay_) return true;
    utf8_ = store.EncodingSettled() && store.Encoding() == TextEncoding::Utf8;
    if (narrowing_) {
        // Only the rows the last text let through.
        std::size_t row = next_;
        while (row < rows_) {
            const std::size_t word = row / 64;
            const std::uint64_t bits = done_[word] & (~std::uint64_t{0} << (row % 64));
            if (bits == 0) {
                row = (word + 1) * 64;
                continue;
            }
            row = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            if (budget == 0) break;
            if (Matches(store, row)) {
                work_[row / 64] |= std::uint64_t{1} << (row % 64);
                ++found_;
            }
            --budget;
            ++row;
        }
        next_ = std::min(row, rows_);
    } else {
        const std::size_t end = rows_ - next_ > budget ? next_ + budget : rows_;
        for (std::size_t row = next_; row < end; ++row) {
            if (Matches(store, row)) {
                work_[row / 64] |= std::uint64_t{1} << (row % 64);
                ++found_;
            }
        }
        next_ = end;
    }
    if (next_ < rows_) return false;
    done_.swap(work_);
    std::vector<std::uint64_t>().swap(work_);
    doneWords_.swap(words_);
    words_.clear();
    doneRows_ = rows_;
    matched_ = found_;
    underWay_ = false;
    return true;
}

bool RowFilter::Matches(const PlaylistStore& store, std::size_t row) {
    // An ASCII word is looked for in a text's own bytes when they are ASCII, or UTF-8, whose
    // ASCII bytes are the text's ASCII characters and no others: no letter outside ASCII folds
    // to one inside it. Any other word, or text, is looked for in the text decoded and folded,
    // made once a word needs it.
    const std::string_view name = store.ShownNameBytes(row);
    const bool nameAscii = IsAscii(name);
    bool nameFolded = false, locationFolded = false;
    std::u16string_view head;
    std::string_view tail;
    enum { kUnread, kBytes, kAsciiBytes, kDecodedOnly } location = kUnread;
    for (const Word& w : words_) {
        if (!w.ascii.empty() && (nameAscii || utf8_)) {
            if (HoldsAscii(name, w.ascii)) continue;
        } else if (!nameAscii) {
            if (!nameFolded) {
                store.ShownName(row, name_);
                Fold(name_);
                nameFolded = true;
            }
            if (Holds(name_, w.folded)) continue;
        }
        if (location == kUnread)
            location = !store.ShownLocationBytes(row, head, tail) ? kDecodedOnly
                       : IsAscii(tail)                            ? kAsciiBytes
                                                                  : kBytes;
        if (!w.ascii.empty() && (location == kAsciiBytes || (location == kBytes && utf8_))) {
            if (HoldsAscii(head, tail, w.ascii)) continue;
        } else if (location != kAsciiBytes) {
            if (!locationFolded) {
                store.ShownLocation(row, location_);
                Fold(location_);
                locationFolded = true;
            }
            if (Holds(location_, w.folded)) continue;
        }
        return false;
    }
    return true;
}

}  // namespace sonvista
