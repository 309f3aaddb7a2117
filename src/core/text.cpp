/*
 * Turns the store's byte texts into UTF-16 and back, and scans them. UTF-8 and Latin-1 are decoded
 * into UTF-16, and UTF-16 is written as UTF-8. AsciiRun finds how far a text stays ASCII, a block
 * of bytes at a time, and IsAscii, WidenAscii and Utf8Watch::Feed all build on it. Utf8Watch keeps
 * left_, low_ and high_ between calls to Feed, so a sequence split across two calls is checked as
 * one.
 */
#include "core/text.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) && !defined(SONVISTA_NO_SIMD)
#include <emmintrin.h>
#define SONVISTA_TEXT_SSE2 1
#endif

namespace sonvista {

void DecodeUtf8(std::string_view text, std::u16string& out) {
    // Each unit comes from at least one byte, and a pair from four, so text.size() units are
    // always room enough; the string is then cut to the count Utf8ToUtf16 returns.
    out.resize(text.size());
    out.resize(Utf8ToUtf16(text, out.data()));
}

void DecodeLatin1(std::string_view text, std::u16string& out) {
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<unsigned char>(text[i]);
}

namespace {

// How many bytes `text` starts with that are ASCII, and with `nulEnds` not NUL either.
std::size_t AsciiRun(std::string_view text, bool nulEnds) noexcept {
    const char* p = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
#if defined(SONVISTA_TEXT_SSE2)
    // Sixteen bytes at a time: a byte of 0x80 or more has its top bit set.
    for (; size - i >= 16; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i stops =
            nulEnds ? _mm_or_si128(bytes, _mm_cmpeq_epi8(bytes, _mm_setzero_si128())) : bytes;
        if (const int found = _mm_movemask_epi8(stops))
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(found)));
    }
#endif
    // A word that trips the test only stops this loop at that word's start; the byte loop below
    // then finds the exact byte. Borrows from the subtraction can flag a word with no NUL, which
    // costs only speed.
    for (; size - i >= 8; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        // A byte of 0x80 or more has its top bit set; a NUL sets it in word - 0x01..01.
        if ((word | (nulEnds ? word - 0x0101010101010101u : 0)) & 0x8080808080808080u) break;
    }
    for (; i < size; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c >= 0x80 || (nulEnds && c == 0)) break;
    }
    return i;
}

bool IsHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace

bool IsAscii(std::string_view text) noexcept {
    return AsciiRun(text, false) == text.size();
}

std::size_t WidenAscii(std::string_view text, char16_t* out) noexcept {
    const std::size_t n = AsciiRun(text, true);
    std::copy_n(text.data(), n, out);
    return n;
}

std::size_t UnitsOfCharacters(std::u16string_view text, std::size_t count) {
    std::size_t at = 0;
    // For the units D83D DE00 'C' ':' and a count of 2, the pair counts 2 units and 'C' counts 1,
    // which gives 3. A lone surrogate counts as one character.
    for (std::size_t c = 0; c < count && at < text.size(); ++c) {
        const bool pair =
            IsHighSurrogate(text[at]) && at + 1 < text.size() && IsLowSurrogate(text[at + 1]);
        at += pair ? 2 : 1;
    }
    return at;
}

// ---- Utf8Watch ---------------------------------------------------------------------------

void Utf8Watch::Feed(const unsigned char* data, std::size_t size) {
    std::size_t i = 0;
    while (i < size && !invalid_) {
        if (left_ == 0) {
            i += AsciiRun(std::string_view(reinterpret_cast<const char*>(data) + i, size - i),
                          false);
            if (i == size) break;
            const utf8::Lead lead = utf8::LeadOf(data[i++]);
            if (lead.follow < 0) {
                invalid_ = true;
                break;
            }
            nonAscii_ = true;
            left_ = lead.follow;
            low_ = lead.low;
            high_ = lead.high;
            continue;
        }
        const unsigned char b = data[i++];
        // Only the first continuation byte is held to the lead's own range; each one after it is
        // held to 0x80..0xBF.
        if (b < low_ || b > high_) {
            invalid_ = true;
            break;
        }
        --left_;
        low_ = 0x80;
        high_ = 0xBF;
    }
}

void AppendUtf8(std::u16string_view text, std::string& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
            PutUtf8(0x10000 + ((std::uint32_t{unit} - 0xD800) << 10) + (text[i + 1] - 0xDC00u),
                    out);
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            // A surrogate without its partner is written as the replacement character.
            PutUtf8(kReplacementCharacter, out);
        } else {
            PutUtf8(unit, out);
        }
    }
}

}  // namespace sonvista
