#include "core/name_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <iterator>

#if defined(__SSE2__) && !defined(SONVISTA_NO_SIMD)
#include <emmintrin.h>
#define SONVISTA_ORDER_SSE2 1
#endif

namespace sonvista {

namespace {

// The folding of name_order.h for the units below U+0580.
constexpr char16_t FoldBelow0580(char16_t u) {
    const unsigned c = u;
    auto pairedEvenFirst = [&] { return static_cast<char16_t>(c | 1); };  // capital even
    auto pairedOddFirst = [&] { return static_cast<char16_t>(c & 1 ? c + 1 : c); };
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c + 0x20) : u;
    if (c < 0x100) return c >= 0xC0 && c <= 0xDE && c != 0xD7 ? static_cast<char16_t>(c + 0x20) : u;
    // Latin Extended-A.
    if (c < 0x180) {
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return u;
        if (c == 0x178) return 0xFF;
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return pairedOddFirst();
        return pairedEvenFirst();
    }
    // Latin Extended-B's runs of pairs.
    if (c >= 0x1CD && c <= 0x1DC) return pairedOddFirst();
    if ((c >= 0x1DE && c <= 0x1EF) || (c >= 0x1F8 && c <= 0x21F) || (c >= 0x222 && c <= 0x233) ||
        (c >= 0x246 && c <= 0x24F))
        return pairedEvenFirst();
    // Greek.
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return static_cast<char16_t>(c + 37);
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return static_cast<char16_t>(c + 63);
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<char16_t>(c + 0x20);
    if (c == 0x3C2) return 0x3C3;
    if ((c >= 0x370 && c <= 0x373) || c == 0x376 || (c >= 0x3D8 && c <= 0x3EF))
        return pairedEvenFirst();
    // Cyrillic and its supplement.
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 0x20);
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
        return pairedEvenFirst();
    if (c == 0x4C0) return 0x4CF;
    if (c >= 0x4C1 && c <= 0x4CE) return pairedOddFirst();
    // Armenian.
    if (c >= 0x531 && c <= 0x556) return static_cast<char16_t>(c + 0x30);
    return u;
}

constexpr auto kFoldTable = [] {
    std::array<char16_t, 0x580> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = FoldBelow0580(static_cast<char16_t>(i));
    return table;
}();

// The letters written with marks, as the order weighs them: first as their base letter, then,
// between texts whose letters are all the same, by their marks. Made from Unicode's canonical
// decompositions (one base letter and its combining marks) of the small letters, and of the
// capitals that are not folded, of Latin-1, Latin Extended-A and -B, Greek and Latin Extended
// Additional; and the letters written with a stroke, which Unicode does not decompose (ø, đ,
// ħ, ł, ŧ). `marks` numbers the marks a letter carries: 1-59 the decompositions' sets of
// combining marks in the order of their code points, 60 a stroke.
struct Marked {
    char16_t letter;
    char16_t base;
    std::uint8_t marks;
};

// clang-format off
constexpr Marked kMarked[] = {
    {0x00E0, u'a', 1}, {0x00E1, u'a', 2}, {0x00E2, u'a', 3}, {0x00E3, u'a', 4}, {0x00E4, u'a', 8},
    {0x00E5, u'a', 10}, {0x00E7, u'c', 20}, {0x00E8, u'e', 1}, {0x00E9, u'e', 2},
    {0x00EA, u'e', 3}, {0x00EB, u'e', 8}, {0x00EC, u'i', 1}, {0x00ED, u'i', 2}, {0x00EE, u'i', 3},
    {0x00EF, u'i', 8}, {0x00F1, u'n', 4}, {0x00F2, u'o', 1}, {0x00F3, u'o', 2}, {0x00F4, u'o', 3},
    {0x00F5, u'o', 4}, {0x00F6, u'o', 8}, {0x00F8, u'o', 60}, {0x00F9, u'u', 1}, {0x00FA, u'u', 2},
    {0x00FB, u'u', 3}, {0x00FC, u'u', 8}, {0x00FD, u'y', 2}, {0x00FF, u'y', 8}, {0x0101, u'a', 5},
    {0x0103, u'a', 6}, {0x0105, u'a', 21}, {0x0107, u'c', 2}, {0x0109, u'c', 3}, {0x010B, u'c', 7},
    {0x010D, u'c', 12}, {0x010F, u'd', 12}, {0x0111, u'd', 60}, {0x0113, u'e', 5},
    {0x0115, u'e', 6}, {0x0117, u'e', 7}, {0x0119, u'e', 21}, {0x011B, u'e', 12},
    {0x011D, u'g', 3}, {0x011F, u'g', 6}, {0x0121, u'g', 7}, {0x0123, u'g', 20}, {0x0125, u'h', 3},
    {0x0127, u'h', 60}, {0x0129, u'i', 4}, {0x012B, u'i', 5}, {0x012D, u'i', 6},
    {0x012F, u'i', 21}, {0x0130, u'i', 7}, {0x0135, u'j', 3}, {0x0137, u'k', 20},
    {0x013A, u'l', 2}, {0x013C, u'l', 20}, {0x013E, u'l', 12}, {0x0142, u'l', 60},
    {0x0144, u'n', 2}, {0x0146, u'n', 20}, {0x0148, u'n', 12}, {0x014D, u'o', 5},
    {0x014F, u'o', 6}, {0x0151, u'o', 11}, {0x0155, u'r', 2}, {0x0157, u'r', 20},
    {0x0159, u'r', 12}, {0x015B, u's', 2}, {0x015D, u's', 3}, {0x015F, u's', 20},
    {0x0161, u's', 12}, {0x0163, u't', 20}, {0x0165, u't', 12}, {0x0167, u't', 60},
    {0x0169, u'u', 4}, {0x016B, u'u', 5}, {0x016D, u'u', 6}, {0x016F, u'u', 10},
    {0x0171, u'u', 11}, {0x0173, u'u', 21}, {0x0175, u'w', 3}, {0x0177, u'y', 3},
    {0x017A, u'z', 2}, {0x017C, u'z', 7}, {0x017E, u'z', 12}, {0x01A0, u'o', 15},
    {0x01A1, u'o', 15}, {0x01AF, u'u', 15}, {0x01B0, u'u', 15}, {0x01CE, u'a', 12},
    {0x01D0, u'i', 12}, {0x01D2, u'o', 12}, {0x01D4, u'u', 12}, {0x01D6, u'u', 44},
    {0x01D8, u'u', 43}, {0x01DA, u'u', 45}, {0x01DC, u'u', 42}, {0x01DF, u'a', 44},
    {0x01E1, u'a', 41}, {0x01E3, 0x00E6, 5}, {0x01E7, u'g', 12}, {0x01E9, u'k', 12},
    {0x01EB, u'o', 21}, {0x01ED, u'o', 59}, {0x01EF, 0x0292, 12}, {0x01F0, u'j', 12},
    {0x01F4, u'g', 2}, {0x01F5, u'g', 2}, {0x01F9, u'n', 1}, {0x01FB, u'a', 46},
    {0x01FD, 0x00E6, 2}, {0x01FF, 0x00F8, 2}, {0x0201, u'a', 13}, {0x0203, u'a', 14},
    {0x0205, u'e', 13}, {0x0207, u'e', 14}, {0x0209, u'i', 13}, {0x020B, u'i', 14},
    {0x020D, u'o', 13}, {0x020F, u'o', 14}, {0x0211, u'r', 13}, {0x0213, u'r', 14},
    {0x0215, u'u', 13}, {0x0217, u'u', 14}, {0x0219, u's', 19}, {0x021B, u't', 19},
    {0x021F, u'h', 12}, {0x0227, u'a', 7}, {0x0229, u'e', 20}, {0x022B, u'o', 44},
    {0x022D, u'o', 32}, {0x022F, u'o', 7}, {0x0231, u'o', 41}, {0x0233, u'y', 5},
    {0x0385, 0x00A8, 2}, {0x0390, 0x03B9, 43}, {0x03AC, 0x03B1, 2}, {0x03AD, 0x03B5, 2},
    {0x03AE, 0x03B7, 2}, {0x03AF, 0x03B9, 2}, {0x03B0, 0x03C5, 43}, {0x03CA, 0x03B9, 8},
    {0x03CB, 0x03C5, 8}, {0x03CC, 0x03BF, 2}, {0x03CD, 0x03C5, 2}, {0x03CE, 0x03C9, 2},
    {0x03D3, 0x03D2, 2}, {0x03D4, 0x03D2, 8}, {0x1E01, u'a', 18}, {0x1E03, u'b', 7},
    {0x1E05, u'b', 16}, {0x1E07, u'b', 25}, {0x1E09, u'c', 57}, {0x1E0B, u'd', 7},
    {0x1E0D, u'd', 16}, {0x1E0F, u'd', 25}, {0x1E11, u'd', 20}, {0x1E13, u'd', 22},
    {0x1E15, u'e', 34}, {0x1E17, u'e', 35}, {0x1E19, u'e', 22}, {0x1E1B, u'e', 24},
    {0x1E1D, u'e', 58}, {0x1E1F, u'f', 7}, {0x1E21, u'g', 5}, {0x1E23, u'h', 7},
    {0x1E25, u'h', 16}, {0x1E27, u'h', 8}, {0x1E29, u'h', 20}, {0x1E2B, u'h', 23},
    {0x1E2D, u'i', 24}, {0x1E2F, u'i', 43}, {0x1E31, u'k', 2}, {0x1E33, u'k', 16},
    {0x1E35, u'k', 25}, {0x1E37, u'l', 16}, {0x1E39, u'l', 54}, {0x1E3B, u'l', 25},
    {0x1E3D, u'l', 22}, {0x1E3F, u'm', 2}, {0x1E41, u'm', 7}, {0x1E43, u'm', 16},
    {0x1E45, u'n', 7}, {0x1E47, u'n', 16}, {0x1E49, u'n', 25}, {0x1E4B, u'n', 22},
    {0x1E4D, u'o', 31}, {0x1E4F, u'o', 33}, {0x1E51, u'o', 34}, {0x1E53, u'o', 35},
    {0x1E55, u'p', 2}, {0x1E57, u'p', 7}, {0x1E59, u'r', 7}, {0x1E5B, u'r', 16},
    {0x1E5D, u'r', 54}, {0x1E5F, u'r', 25}, {0x1E61, u's', 7}, {0x1E63, u's', 16},
    {0x1E65, u's', 26}, {0x1E67, u's', 47}, {0x1E69, u's', 56}, {0x1E6B, u't', 7},
    {0x1E6D, u't', 16}, {0x1E6F, u't', 25}, {0x1E71, u't', 22}, {0x1E73, u'u', 17},
    {0x1E75, u'u', 24}, {0x1E77, u'u', 22}, {0x1E79, u'u', 31}, {0x1E7B, u'u', 36},
    {0x1E7D, u'v', 4}, {0x1E7F, u'v', 16}, {0x1E81, u'w', 1}, {0x1E83, u'w', 2}, {0x1E85, u'w', 8},
    {0x1E87, u'w', 7}, {0x1E89, u'w', 16}, {0x1E8B, u'x', 7}, {0x1E8D, u'x', 8}, {0x1E8F, u'y', 7},
    {0x1E91, u'z', 3}, {0x1E93, u'z', 16}, {0x1E95, u'z', 25}, {0x1E96, u'h', 25},
    {0x1E97, u't', 8}, {0x1E98, u'w', 10}, {0x1E99, u'y', 10}, {0x1E9B, 0x017F, 7},
    {0x1EA1, u'a', 16}, {0x1EA3, u'a', 9}, {0x1EA5, u'a', 28}, {0x1EA7, u'a', 27},
    {0x1EA9, u'a', 30}, {0x1EAB, u'a', 29}, {0x1EAD, u'a', 53}, {0x1EAF, u'a', 38},
    {0x1EB1, u'a', 37}, {0x1EB3, u'a', 40}, {0x1EB5, u'a', 39}, {0x1EB7, u'a', 55},
    {0x1EB9, u'e', 16}, {0x1EBB, u'e', 9}, {0x1EBD, u'e', 4}, {0x1EBF, u'e', 28},
    {0x1EC1, u'e', 27}, {0x1EC3, u'e', 30}, {0x1EC5, u'e', 29}, {0x1EC7, u'e', 53},
    {0x1EC9, u'i', 9}, {0x1ECB, u'i', 16}, {0x1ECD, u'o', 16}, {0x1ECF, u'o', 9},
    {0x1ED1, u'o', 28}, {0x1ED3, u'o', 27}, {0x1ED5, u'o', 30}, {0x1ED7, u'o', 29},
    {0x1ED9, u'o', 53}, {0x1EDB, u'o', 49}, {0x1EDD, u'o', 48}, {0x1EDF, u'o', 51},
    {0x1EE1, u'o', 50}, {0x1EE3, u'o', 52}, {0x1EE5, u'u', 16}, {0x1EE7, u'u', 9},
    {0x1EE9, u'u', 49}, {0x1EEB, u'u', 48}, {0x1EED, u'u', 51}, {0x1EEF, u'u', 50},
    {0x1EF1, u'u', 52}, {0x1EF3, u'y', 1}, {0x1EF5, u'y', 16}, {0x1EF7, u'y', 9},
    {0x1EF9, u'y', 4}
};
// clang-format on
static_assert(std::is_sorted(std::begin(kMarked), std::end(kMarked),
                             [](const Marked& a, const Marked& b) { return a.letter < b.letter; }));

// A folded unit's weights: the one or two letters it is ordered as (ß as "ss", æ as "ae", œ
// as "oe", ĳ as "ij"; `second` is 0 for one) and its marks.
struct Weights {
    char16_t first, second;
    std::uint8_t marks;
};

Weights WeightsOf(char16_t u) {
    if (u < 0xC0) return {u, 0, 0};
    switch (u) {
        case 0xDF:
            return {u's', u's', 0};
        case 0xE6:
            return {u'a', u'e', 0};
        case 0x133:
            return {u'i', u'j', 0};
        case 0x153:
            return {u'o', u'e', 0};
        default:
            break;
    }
    const auto* at = std::lower_bound(std::begin(kMarked), std::end(kMarked), u,
                                      [](const Marked& m, char16_t c) { return m.letter < c; });
    if (at != std::end(kMarked) && at->letter == u) return {at->base, 0, at->marks};
    return {u, 0, 0};
}

constexpr bool IsDigit(unsigned c) {
    return c - '0' < 10;
}

// The byte an ASCII character is weighed as: the characters that are neither letters nor
// digits (controls, space, punctuation, symbols) first, in their own order, up to 0x40; then
// numbers (kNumber); then the letters, small, as they are. No other character's key starts
// with a byte under 0x80.
constexpr auto kAsciiWeights = [] {
    std::array<char, 0x80> weights{};
    for (unsigned c = 0; c < 0x80; ++c) {
        unsigned w = c;
        if (c >= 'A' && c <= 'Z')
            w = c + 0x20;
        else if (c >= 0x3A && c <= 0x40)  // :;<=>?@
            w = c - 0x0A;
        else if (c >= 0x5B && c <= 0x60)  // [\]^_`
            w = c - 0x24;
        else if (c >= 0x7B && c <= 0x7E)  // {|}~
            w = c - 0x3E;
        weights[c] = static_cast<char>(w);
    }
    return weights;
}();

// The first byte of a number's key, after every ASCII character but the letters; digits are
// always numbers, and capitals are weighed as small letters, so no character's key starts
// with it.
constexpr char kNumber = 0x41;

// Writes the key of the number written by the digits `digits[0..n)`: kNumber, how many
// significant digits it has, and those digits. The count is one byte, 1 + the count, under
// 254; else 255 and nine digits in base 255, high first, each 1 + the digit. No byte of a key
// before its marks is 0 (a text ends at its first NUL).
template <class Unit>
char* PutNumber(const Unit* digits, std::size_t n, char* out) {
    std::size_t zeros = 0;
    while (zeros < n && digits[zeros] == '0')
        ++zeros;
    const std::size_t length = n - zeros;
    *out++ = kNumber;
    if (length < 254) {
        *out++ = static_cast<char>(length + 1);
    } else {
        *out++ = static_cast<char>(0xFF);
        auto left = static_cast<std::uint64_t>(length);
        for (int k = 8; k >= 0; --k) {
            out[k] = static_cast<char>(left % 255 + 1);
            left /= 255;
        }
        out += 9;
    }
    for (std::size_t i = zeros; i < n; ++i)
        *out++ = static_cast<char>(digits[i]);
    return out;
}

// The UTF-8 of a code point, whose byte order is the code points' order (ASCII weighed as
// above); a lone surrogate takes its own place among them.
char* PutCode(std::uint32_t code, char* out) {
    if (code < 0x80) {
        *out++ = kAsciiWeights[code];
    } else if (code < 0x800) {
        *out++ = static_cast<char>(0xC0 | code >> 6);
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = static_cast<char>(0xE0 | code >> 12);
        *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | code >> 18);
        *out++ = static_cast<char>(0x80 | (code >> 12 & 0x3F));
        *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

}  // namespace

char16_t FoldCase(char16_t unit) noexcept {
    if (unit < kFoldTable.size()) return kFoldTable[unit];
    // Latin Extended Additional, but for the letters with no capital; the capital sharp s.
    if (unit >= 0x1E00 && unit <= 0x1EFF) {
        if (unit == 0x1E9E) return 0xDF;
        if (unit <= 0x1E95 || unit >= 0x1EA0) return static_cast<char16_t>(unit | 1);
        return unit;
    }
    if (unit >= 0xFF21 && unit <= 0xFF3A) return static_cast<char16_t>(unit + 0x20);
    return unit;
}

void FoldCase(char16_t* text, std::size_t size) noexcept {
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t u = text[i];
        if (u < kFoldTable.size())
            text[i] = kFoldTable[u];
        else
            text[i] = FoldCase(u);
    }
}

char* PutOrderKey(std::string_view ascii, char* out) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(ascii.data());
    const std::size_t n = ascii.size();
    std::size_t i = 0;
    auto putNumber = [&] {
        std::size_t end = i + 1;
        while (end < n && IsDigit(p[end]))
            ++end;
        out = PutNumber(p + i, end - i, out);
        i = end;
    };
#if defined(SONVISTA_ORDER_SSE2)
    // Sixteen bytes at a time, weighed as kAsciiWeights does, up to the next digit. The room
    // a key has lets sixteen bytes be written wherever one may be.
    auto within = [](__m128i bytes, char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(static_cast<char>(low - 1))),
                             _mm_cmplt_epi8(bytes, _mm_set1_epi8(static_cast<char>(high + 1))));
    };
    auto moved = [](__m128i range, int by) {
        return _mm_and_si128(range, _mm_set1_epi8(static_cast<char>(by)));
    };
    while (n - i >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(bytes) != 0) return nullptr;
        // Every byte is under 0x80 now: the signed comparisons read them right.
        const __m128i up = moved(within(bytes, 'A', 'Z'), 0x20);
        const __m128i down = _mm_or_si128(moved(within(bytes, 0x3A, 0x40), 0x0A),
                                          _mm_or_si128(moved(within(bytes, 0x5B, 0x60), 0x24),
                                                       moved(within(bytes, 0x7B, 0x7E), 0x3E)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_sub_epi8(_mm_add_epi8(bytes, up), down));
        const auto digits = static_cast<unsigned>(_mm_movemask_epi8(within(bytes, '0', '9')));
        if (digits == 0) {
            out += 16;
            i += 16;
            continue;
        }
        const auto letters = static_cast<std::size_t>(std::countr_zero(digits));
        out += letters;
        i += letters;
        putNumber();
    }
#endif
    while (i < n) {
        if (p[i] >= 0x80) return nullptr;
        if (IsDigit(p[i]))
            putNumber();
        else
            *out++ = kAsciiWeights[p[i++]];
    }
    return out;
}

char* PutOrderKey(std::u16string_view text, char* out) noexcept {
    const char16_t* p = text.data();
    const std::size_t n = text.size();
    auto isPair = [&](std::size_t i) {
        return p[i] >= 0xD800 && p[i] <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 &&
               p[i + 1] <= 0xDFFF;
    };
    auto digitsFrom = [&](std::size_t i) {
        while (i < n && IsDigit(p[i]))
            ++i;
        return i;
    };
    // The letters first, each as its base letter.
    bool marked = false;
    for (std::size_t i = 0; i < n;) {
        if (IsDigit(p[i])) {
            const std::size_t end = digitsFrom(i);
            out = PutNumber(p + i, end - i, out);
            i = end;
        } else if (isPair(i)) {
            out = PutCode(0x10000 + ((std::uint32_t{p[i]} - 0xD800) << 10) + (p[i + 1] - 0xDC00u),
                          out);
            i += 2;
        } else {
            const Weights w = WeightsOf(FoldCase(p[i++]));
            out = PutCode(w.first, out);
            if (w.second != 0) out = PutCode(w.second, out);
            marked = marked || w.marks != 0;
        }
    }
    if (!marked) return out;
    // Then a 0 and the marks of each letter, which weigh only between texts whose letters are
    // the same: numbers have none; the last letters with none are left out.
    *out++ = 0;
    for (std::size_t i = 0; i < n;) {
        if (IsDigit(p[i])) {
            i = digitsFrom(i);
        } else if (isPair(i)) {
            *out++ = 0;
            i += 2;
        } else {
            const Weights w = WeightsOf(FoldCase(p[i++]));
            *out++ = static_cast<char>(w.marks);
            if (w.second != 0) *out++ = 0;
        }
    }
    while (out[-1] == 0)
        --out;
    return out;
}

namespace {

template <class Text>
void AppendKey(Text text, std::string& key) {
    const std::size_t at = key.size();
    key.resize(at + OrderKeyRoom(text.size()));
    const char* end = PutOrderKey(text, key.data() + at);
    key.resize(end ? static_cast<std::size_t>(end - key.data()) : at);
}

}  // namespace

void AppendOrderKey(std::string_view ascii, std::string& key) {
    AppendKey(ascii, key);
}

void AppendOrderKey(std::u16string_view text, std::string& key) {
    AppendKey(text, key);
}

int CompareNames(std::u16string_view a, std::u16string_view b) {
    std::string ka, kb;
    AppendOrderKey(a, ka);
    AppendOrderKey(b, kb);
    return ka.compare(kb);
}

}  // namespace sonvista
