#include "core/name_order.h"

#include <array>
#include <cstdint>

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

constexpr bool IsDigit(unsigned c) {
    return c - '0' < 10;
}

// The first byte of a number's key: its first digit's place among the characters, which no
// character's key starts with (digits are always numbers).
constexpr char kNumber = '0';

// Writes the key of the number written by the digits `digits[0..n)`: kNumber, how many
// significant digits it has (one byte under 255; else 255 and eight bytes, high first), and
// those digits.
template <class Unit>
char* PutNumber(const Unit* digits, std::size_t n, char* out) {
    std::size_t zeros = 0;
    while (zeros < n && digits[zeros] == '0')
        ++zeros;
    const std::size_t length = n - zeros;
    *out++ = kNumber;
    if (length < 255) {
        *out++ = static_cast<char>(length);
    } else {
        *out++ = static_cast<char>(0xFF);
        for (int shift = 56; shift >= 0; shift -= 8)
            *out++ = static_cast<char>(static_cast<std::uint64_t>(length) >> shift & 0xFF);
    }
    for (std::size_t i = zeros; i < n; ++i)
        *out++ = static_cast<char>(digits[i]);
    return out;
}

// The UTF-8 of a code point, whose byte order is the code points' order; a lone surrogate
// takes its own place among them.
char* PutCode(std::uint32_t code, char* out) {
    if (code < 0x80) {
        *out++ = static_cast<char>(code);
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
    for (std::size_t i = 0; i < n;) {
        if (IsDigit(p[i])) {
            std::size_t end = i + 1;
            while (end < n && IsDigit(p[end]))
                ++end;
            out = PutNumber(p + i, end - i, out);
            i = end;
        } else {
            *out++ = FoldAscii(static_cast<char>(p[i++]));
        }
    }
    return out;
}

char* PutOrderKey(std::u16string_view text, char* out) noexcept {
    const char16_t* p = text.data();
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const char16_t u = p[i];
        if (IsDigit(u)) {
            std::size_t end = i + 1;
            while (end < n && IsDigit(p[end]))
                ++end;
            out = PutNumber(p + i, end - i, out);
            i = end;
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 &&
                   p[i + 1] <= 0xDFFF) {
            out =
                PutCode(0x10000 + ((std::uint32_t{u} - 0xD800) << 10) + (p[i + 1] - 0xDC00u), out);
            i += 2;
        } else {
            out = PutCode(FoldCase(u), out);
            ++i;
        }
    }
    return out;
}

namespace {

template <class Text>
void AppendKey(Text text, std::string& key) {
    const std::size_t at = key.size();
    key.resize(at + OrderKeyRoom(text.size()));
    key.resize(static_cast<std::size_t>(PutOrderKey(text, key.data() + at) - key.data()));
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
