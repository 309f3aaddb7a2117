// The text of a playlist: which encoding its bytes are in, and turning them into UTF-16.
//
// A playlist is read in one of two encodings, the ANSI code page or UTF-8, chosen once per file
// by the first rule that applies:
//   1. a UTF-16 byte-order mark (FF FE or FE FF): the file is UTF-16, turned into UTF-8 before
//      the scanner sees it (an odd last byte or an unpaired surrogate becomes U+FFFD);
//   2. a UTF-8 byte-order mark (EF BB BF): UTF-8, and the mark is not part of the first line;
//   3. a file name ending in ".m3u8", in any case: UTF-8;
//   4. the whole file is valid UTF-8 and holds at least one non-ASCII character: UTF-8;
//   5. otherwise the ANSI code page.
// The scanner's rules look only at CR, LF, '#' and ',', which are single bytes in UTF-8 and in
// every ANSI code page, so the rows are cut the same way whatever the encoding; their texts are
// decoded afterwards (PlaylistText in playlist_text.h reads the file). Portable: the ANSI code
// page itself is the platform's.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace sonvista {

enum class TextEncoding { Ansi, Utf8 };

inline constexpr char16_t kReplacementCharacter = 0xFFFD;

// Appends the UTF-8 of the code point `code` (a scalar value: no surrogate, at most U+10FFFF)
// to `out`, a container of char or unsigned char.
template <class Bytes>
void PutUtf8(std::uint32_t code, Bytes& out) {
    auto byte = [&](std::uint32_t b) { out.push_back(static_cast<typename Bytes::value_type>(b)); };
    if (code < 0x80) {
        byte(code);
    } else if (code < 0x800) {
        byte(0xC0 | code >> 6);
        byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        byte(0xE0 | code >> 12);
        byte(0x80 | (code >> 6 & 0x3F));
        byte(0x80 | (code & 0x3F));
    } else {
        byte(0xF0 | code >> 18);
        byte(0x80 | (code >> 12 & 0x3F));
        byte(0x80 | (code >> 6 & 0x3F));
        byte(0x80 | (code & 0x3F));
    }
}

namespace utf8 {

// What a byte that starts a sequence asks of the bytes after it: how many follow, and the
// range the first of them must lie in (the later ones lie in 80..BF). Overlong forms,
// surrogates and code points past U+10FFFF are ruled out by those ranges; `follow` is 0 for
// ASCII and -1 for a byte that starts nothing.
struct Lead {
    int follow;
    unsigned char low, high;
};

constexpr Lead LeadOf(unsigned char b) {
    if (b < 0x80) return {0, 0x80, 0xBF};
    if (b < 0xC2) return {-1, 0, 0};
    if (b < 0xE0) return {1, 0x80, 0xBF};
    if (b == 0xE0) return {2, 0xA0, 0xBF};
    if (b == 0xED) return {2, 0x80, 0x9F};
    if (b < 0xF0) return {2, 0x80, 0xBF};
    if (b == 0xF0) return {3, 0x90, 0xBF};
    if (b < 0xF4) return {3, 0x80, 0xBF};
    if (b == 0xF4) return {3, 0x80, 0x8F};
    return {-1, 0, 0};
}

}  // namespace utf8

// Decodes UTF-8 into UTF-16 units at `out`, which must have room for text.size() units (never
// more are needed), and returns how many it wrote. Each maximal part of an ill-formed sequence
// becomes one U+FFFD; everything else is kept, NUL bytes included.
template <class Unit>
std::size_t Utf8ToUtf16(std::string_view text, Unit* out) {
    static_assert(sizeof(Unit) == 2, "UTF-16 units");
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    Unit* const start = out;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            *out++ = static_cast<Unit>(b);
            ++i;
            continue;
        }
        const utf8::Lead lead = utf8::LeadOf(b);
        std::size_t j = i + 1;
        std::uint32_t code = b & (0x7Fu >> (lead.follow + 1));
        unsigned char low = lead.low;
        unsigned char high = lead.high;
        int left = lead.follow;
        while (left > 0 && j < n && p[j] >= low && p[j] <= high) {
            code = (code << 6) | (p[j] & 0x3Fu);
            ++j;
            --left;
            low = 0x80;
            high = 0xBF;
        }
        i = j;
        if (left != 0) {  // cut short, or a byte that starts nothing
            *out++ = static_cast<Unit>(kReplacementCharacter);
        } else if (code < 0x10000) {
            *out++ = static_cast<Unit>(code);
        } else {
            code -= 0x10000;
            *out++ = static_cast<Unit>(0xD800 + (code >> 10));
            *out++ = static_cast<Unit>(0xDC00 + (code & 0x3FF));
        }
    }
    return static_cast<std::size_t>(out - start);
}

// Whether every byte of `text` is ASCII: such a text reads the same in every encoding.
bool IsAscii(std::string_view text) noexcept;

// Widens the bytes of `text` up to the first that is NUL or not ASCII into `out`, which has
// room for all of them; returns how many it widened. ASCII reads the same in every encoding.
std::size_t WidenAscii(std::string_view text, char16_t* out) noexcept;

// Appends the UTF-8 of the UTF-16 `text` to `out`; an unpaired surrogate becomes U+FFFD.
void AppendUtf8(std::u16string_view text, std::string& out);

// Replaces `out` with the UTF-16 of the UTF-8 `text` (see Utf8ToUtf16).
void DecodeUtf8(std::string_view text, std::u16string& out);

// Watches a stream of bytes, block by block, for whether it is UTF-8 text. Blocks may end
// inside a sequence; the answer is the same however the bytes are cut.
class Utf8Watch {
  public:
    void Feed(const unsigned char* data, std::size_t size);
    // At the end of the stream: every sequence valid and complete, and at least one of them
    // not ASCII.
    bool IsUtf8Text() const { return !invalid_ && left_ == 0 && nonAscii_; }
    // Already known not to be: a byte that no UTF-8 text holds there has come.
    bool IsNotUtf8() const { return invalid_; }

  private:
    int left_ = 0;  // continuation bytes still owed by the sequence in progress
    unsigned char low_ = 0x80, high_ = 0xBF;
    bool invalid_ = false;
    bool nonAscii_ = false;
};

// Whether `text` starts with `ascii`, letters in either case.
template <class Char>
bool StartsWithIgnoringCase(std::basic_string_view<Char> text, std::string_view ascii) noexcept {
    if (text.size() < ascii.size()) return false;
    // Only letters have a case: ':' is not U+001A with its case bit set.
    auto lower = [](std::uint32_t u) { return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u; };
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        const auto unit = static_cast<std::make_unsigned_t<Char>>(text[i]);
        if (lower(unit) != lower(static_cast<unsigned char>(ascii[i]))) return false;
    }
    return true;
}

// Whether a playlist's own name says UTF-8: it ends in ".m3u8", in any case.
template <class Char>
bool NamesUtf8Playlist(std::basic_string_view<Char> path) {
    constexpr char kExtension[] = ".m3u8";
    constexpr std::size_t kLength = sizeof kExtension - 1;
    if (path.size() < kLength) return false;
    const std::basic_string_view<Char> tail = path.substr(path.size() - kLength);
    for (std::size_t i = 0; i < kLength; ++i) {
        auto c = static_cast<std::uint32_t>(tail[i]);
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        if (c != static_cast<unsigned char>(kExtension[i])) return false;
    }
    return true;
}

// How ANSI text becomes UTF-16: the system's code page, handed in by the platform. It must be
// safe to call from several threads at once.
using AnsiDecoder = void (*)(std::string_view text, std::u16string& out);

// The stand-in where there is no system code page (the tests): each byte is the character of
// the same number, as in Latin-1.
void DecodeLatin1(std::string_view text, std::u16string& out);

// What the system sees of a text: the text up to its first NUL.
template <class Char>
constexpr std::basic_string_view<Char> UpToNul(std::basic_string_view<Char> text) noexcept {
    return text.substr(0, std::min(text.size(), text.find(Char(0))));
}
inline std::string_view UpToNul(std::string_view text) noexcept {
    return UpToNul<char>(text);
}
inline std::u16string_view UpToNul(std::u16string_view text) noexcept {
    return UpToNul<char16_t>(text);
}

// The units of a text's first `count` characters (a surrogate pair is one character).
std::size_t UnitsOfCharacters(std::u16string_view text, std::size_t count);

}  // namespace sonvista
