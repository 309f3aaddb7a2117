#include "core/paths.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__) && !defined(SONVISTA_NO_SIMD)
#include <emmintrin.h>
#define SONVISTA_PATHS_SSE2 1
#endif

namespace sonvista {
namespace {

template <class Char>
constexpr unsigned Code(Char c) noexcept {
    return static_cast<unsigned>(static_cast<std::make_unsigned_t<Char>>(c));
}

template <class Char>
constexpr bool IsAsciiLetter(Char c) noexcept {
    const unsigned u = Code(c) | 0x20u;
    return u >= 'a' && u <= 'z';
}

template <class Char>
constexpr bool IsSchemeCharacter(Char c) noexcept {
    const unsigned u = Code(c);
    return IsAsciiLetter(c) || (u >= '0' && u <= '9') || u == '+' || u == '-' || u == '.';
}

template <class Char>
constexpr bool IsSeparator(Char c) noexcept {
    return c == Char('\\') || c == Char('/');
}

// The value of a hexadecimal digit, or -1.
template <class Char>
constexpr int HexValue(Char c) noexcept {
    const unsigned u = Code(c);
    if (u >= '0' && u <= '9') return static_cast<int>(u - '0');
    const unsigned lower = u | 0x20u;
    if (lower >= 'a' && lower <= 'f') return static_cast<int>(lower - 'a' + 10);
    return -1;
}

template <class Char>
bool EqualsIgnoringCase(std::basic_string_view<Char> text, std::string_view ascii) noexcept {
    return text.size() == ascii.size() && StartsWithIgnoringCase(text, ascii);
}

// A drive as a URI writes it: a letter, then ':' or the old '|'.
template <class Char>
bool IsUriDrive(std::basic_string_view<Char> text) noexcept {
    return text.size() >= 2 && IsAsciiLetter(text[0]) &&
           (text[1] == Char(':') || text[1] == Char('|'));
}

template <class Char>
LocationForm FormIn(std::basic_string_view<Char> location) noexcept {
    if (StartsWithIgnoringCase(location, "file:")) return LocationForm::FileUri;
    // A scheme is a letter and then letters, digits, '+', '-' or '.'; one letter alone is a
    // drive. Only the first characters are looked at: no scheme is longer.
    constexpr std::size_t kLongestScheme = 64;
    if (location.empty() || !IsAsciiLetter(location[0])) return LocationForm::Path;
    std::size_t i = 1;
    while (i < location.size() && i < kLongestScheme && IsSchemeCharacter(location[i]))
        ++i;
    if (i < 2 || location.size() - i < 3) return LocationForm::Path;
    return location[i] == Char(':') && location[i + 1] == Char('/') && location[i + 2] == Char('/')
               ? LocationForm::Stream
               : LocationForm::Path;
}

template <class Char>
bool HasEscapeIn(std::basic_string_view<Char> text) noexcept {
    for (std::size_t at = text.find(Char('%')); at != text.npos; at = text.find(Char('%'), at + 1))
        if (text.size() - at >= 3 && HexValue(text[at + 1]) >= 0 && HexValue(text[at + 2]) >= 0)
            return true;
    return false;
}

#if defined(SONVISTA_PATHS_SSE2)
// Eight units of UTF-16 at a time.
inline __m128i Load8(const char16_t* at) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
inline unsigned Matches(__m128i units, char16_t c) noexcept {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi16(units, _mm_set1_epi16(static_cast<short>(c)))));
}
#endif

// Where the first '?' or '#' of `text` is, or its size.
template <class Char>
std::size_t QueryOrFragment(std::basic_string_view<Char> text) noexcept {
    std::size_t i = 0;
#if defined(SONVISTA_PATHS_SSE2)
    if constexpr (std::is_same_v<Char, char16_t>) {
        for (; text.size() - i >= 8; i += 8) {
            const __m128i units = Load8(text.data() + i);
            if (const unsigned found = Matches(units, u'?') | Matches(units, u'#'))
                return i + static_cast<std::size_t>(std::countr_zero(found)) / 2;
        }
    }
    if constexpr (std::is_same_v<Char, char>) {
        for (; text.size() - i >= 16; i += 16) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            const auto found = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('?')),
                                               _mm_cmpeq_epi8(bytes, _mm_set1_epi8('#')))));
            if (found != 0) return i + static_cast<std::size_t>(std::countr_zero(found));
        }
    }
#endif
    while (i < text.size() && text[i] != Char('?') && text[i] != Char('#'))
        ++i;
    return i;
}

// Copies `text` to `out` with each run of percent escapes decoded as UTF-8 (an ill-formed
// sequence reads as U+FFFD; a '%' that starts no escape stays), and with `Slashes` every '/'
// made '\\'. Returns the end of what was written. `out` is either apart from `text` (`behind`
// is kApart or kPadded; always so for bytes) or in the same text `behind` units before it:
// nothing is then written where the text has not been read yet. Where `out` is apart, units
// past the end of what is written, up to as far as `text` goes, may be written too. `bytes`
// holds a run's bytes.
constexpr std::size_t kApart = std::size_t(-1);
// Apart, and 16 bytes past the end of `text` may be read, and kUriPathSlack units past the end
// of what is written may be written.
constexpr std::size_t kPadded = kApart - 1;
template <bool Slashes, class Char>
char16_t* CopyDecoding(std::basic_string_view<Char> text, char16_t* out,
                       [[maybe_unused]] std::size_t behind, std::string& bytes) {
    const std::size_t size = text.size();
    auto plain = [](auto c) {
        return Slashes && c == '/' ? u'\\' : static_cast<char16_t>(Code(c));
    };
    std::size_t read = 0;
    for (;;) {
        // A run of characters without a '%'.
#if defined(SONVISTA_PATHS_SSE2)
        if constexpr (std::is_same_v<Char, char16_t>) {
            // Eight units at a time: each eight are written whole, as long as that writes
            // nothing past where the text has been read.
            const std::size_t start = read;
            const char16_t* const from = out;
            for (; size - read >= 8; read += 8, out += 8) {
                __m128i units = Load8(text.data() + read);
                const unsigned percent = Matches(units, u'%');
                if (Slashes) {
                    const __m128i slashes = _mm_cmpeq_epi16(units, _mm_set1_epi16('/'));
                    units =
                        _mm_xor_si128(units, _mm_and_si128(slashes, _mm_set1_epi16('/' ^ '\\')));
                }
                if (percent == 0) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), units);
                    continue;
                }
                const auto before = static_cast<std::size_t>(std::countr_zero(percent)) / 2;
                const std::size_t lag = behind == kApart ? kApart
                                                         : behind + (read - start) -
                                                               static_cast<std::size_t>(out - from);
                if (lag >= 8) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), units);
                    read += before;
                    out += before;
                }
                break;
            }
        }
        if constexpr (std::is_same_v<Char, char>) {
            // Sixteen bytes at a time, each widened to a unit, into a text of units apart. Where
            // `text` is padded, the last of them are taken so too.
            const bool padded = behind == kPadded;
            while (padded ? read < size : size - read >= 16) {
                __m128i bytes16 =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + read));
                const auto percent = static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_cmpeq_epi8(bytes16, _mm_set1_epi8('%'))));
                if (Slashes) {
                    const __m128i slashes = _mm_cmpeq_epi8(bytes16, _mm_set1_epi8('/'));
                    bytes16 =
                        _mm_xor_si128(bytes16, _mm_and_si128(slashes, _mm_set1_epi8('/' ^ '\\')));
                }
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes16, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8),
                                 _mm_unpackhi_epi8(bytes16, zero));
                const std::size_t plain16 =
                    percent != 0 ? static_cast<std::size_t>(std::countr_zero(percent)) : 16;
                const std::size_t taken = padded ? std::min(plain16, size - read) : plain16;
                read += taken;
                out += taken;
                if (plain16 < 16) break;
            }
        }
#endif
        while (read < size && text[read] != Char('%'))
            *out++ = plain(text[read++]);
        if (read == size) return out;
        // At a '%'. A run of escapes follows, or the '%' stays. An ASCII byte is a character of
        // its own in UTF-8, and ends any sequence before it: only the bytes from 80 on are
        // gathered and decoded together.
        bytes.clear();
        auto decodeGathered = [&] {
            if (bytes.empty()) return;
            out += Utf8ToUtf16(bytes, out);  // never a '/'
            bytes.clear();
        };
        const std::size_t runStart = read;
        for (; size - read >= 3 && text[read] == Char('%'); read += 3) {
            const int high = HexValue(text[read + 1]), low = HexValue(text[read + 2]);
            if (high < 0 || low < 0) break;
            const auto byte = static_cast<unsigned>(high * 16 + low);
            if (byte >= 0x80) {
                bytes.push_back(static_cast<char>(byte));
                continue;
            }
            decodeGathered();
            *out++ = plain(static_cast<char>(byte));
        }
        decodeGathered();
        if (read == runStart) *out++ = plain(text[read++]);  // a '%' that starts no escape
    }
}

// Writes the Windows path a `file:` URI names (see FileUriToPath) to `out`, which has room for
// as many units as the URI has characters. `room`: kApart, or kPadded (see CopyDecoding), or
// kInPlace: `out` is where the URI is, and every unit lands before (or where) it was read.
// Returns the path's length.
constexpr std::size_t kInPlace = 0;
template <class Char>
std::size_t WritePathOfUri(std::basic_string_view<Char> uri, char16_t* out, std::size_t room) {
    using View = std::basic_string_view<Char>;
    View rest = uri.substr(std::min<std::size_t>(uri.size(), 5));  // "file:"
    rest = rest.substr(0, QueryOrFragment(rest));
    View authority, path = rest;
    if (rest.size() >= 2 && rest[0] == Char('/') && rest[1] == Char('/')) {
        const View after = rest.substr(2);
        std::size_t end = 0;
        while (end < after.size() && !IsSeparator(after[end]))
            ++end;
        authority = after.substr(0, end);
        path = after.substr(end);
        // `file://C:/a.mp3`, as some tools write it, means the drive.
        if (IsUriDrive(authority) && authority.size() == 2) {
            path = after;
            authority = {};
        } else if (EqualsIgnoringCase(authority, "localhost")) {
            authority = {};
        }
    }
    // The slash in front of a drive goes (`/C:/a.mp3`); once the escapes are decoded, it is
    // looked for again (`/C%3A/a.mp3`).
    if (authority.empty() && path.size() >= 3 && path[0] == Char('/') && IsUriDrive(path.substr(1)))
        path.remove_prefix(1);
    // The escapes are decoded and the slashes turned as the pieces are copied: a run of escapes
    // never spans the two, as the path starts with a separator.
    std::string bytes;
    char16_t* at = out;
    // How far a piece of the URI is ahead of where it is written, when that is in the URI.
    auto behind = [&](View piece) {
        if constexpr (std::is_same_v<Char, char16_t>)
            if (room == kInPlace) return static_cast<std::size_t>(piece.data() - at);
        return room;
    };
    if (!authority.empty()) {
        *at++ = u'\\';
        *at++ = u'\\';
        at = CopyDecoding<true>(authority, at, behind(authority), bytes);
    }
    at = CopyDecoding<true>(path, at, behind(path), bytes);
    auto size = static_cast<std::size_t>(at - out);
    if (authority.empty()) {
        if (size >= 3 && IsSeparator(out[0]) &&
            IsUriDrive(std::u16string_view(out + 1, size - 1))) {
            std::copy(out + 1, out + size, out);
            --size;
        }
        if (IsUriDrive(std::u16string_view(out, size))) out[1] = u':';
    }
    return size;
}

}  // namespace

LocationForm FormOf(std::string_view location) noexcept {
    return FormIn(location);
}

PathKind KindOf(std::u16string_view path) noexcept {
    if (!StartsWithTwoSeparators(path)) return PathKind::Local;
    // `\\?\` and `\\.\` lead into the system's own name space.
    if (path.size() >= 4 && (path[2] == u'?' || path[2] == u'.') && IsSeparator(path[3])) {
        if (path[2] == u'?') {
            const std::u16string_view rest = path.substr(4);
            if (StartsWithIgnoringCase(rest, "UNC") && (rest.size() == 3 || IsSeparator(rest[3])))
                return PathKind::Network;
            if (rest.size() >= 2 && IsAsciiLetter(rest[0]) && rest[1] == u':')
                return PathKind::Local;
        }
        return PathKind::Device;
    }
    return PathKind::Network;
}

void FileUriToPath(std::u16string& text) {
    // Every unit of the path lands before (or where) it was read in the URI.
    text.resize(WritePathOfUri(std::u16string_view(text), text.data(), kInPlace));
}

std::size_t WriteFileUriPath(std::string_view uri, char16_t* out) {
    // A URI of ordinary length is read from a copy with room past its end, so that its bytes
    // are taken sixteen at a time up to the last.
    constexpr std::size_t kShort = 240;
    if (uri.size() > kShort || uri.empty()) return WritePathOfUri(uri, out, kApart);
    char copy[kShort + 16];
    std::memcpy(copy, uri.data(), uri.size());
    std::memset(copy + uri.size(), 0, 16);
    return WritePathOfUri(std::string_view(copy, uri.size()), out, kPadded);
}

bool FileUriNeedsDrive(std::string_view uri) {
    // What most URIs are: `file:///C:/...` or `file:/C:/...`.
    for (const std::size_t drive : {std::size_t{8}, std::size_t{6}}) {
        if (uri.size() >= drive + 3 && uri[drive - 1] == '/' && IsUriDrive(uri.substr(drive, 2)) &&
            (uri[drive + 2] == '/' || uri[drive + 2] == '\\') &&
            (drive == 6 || (uri[5] == '/' && uri[6] == '/')))
            return false;
    }
    // Read byte for character: only ASCII decides, and ASCII is the same in every encoding.
    const std::string_view head = uri.substr(0, std::min(uri.size(), kUriHeadBytes));
    char16_t path[kUriHeadBytes];
    const std::u16string_view named(path, WritePathOfUri(head, path, kApart));
    const bool drive = named.size() >= 2 && IsAsciiLetter(named[0]) && named[1] == u':';
    return !drive && !StartsWithTwoSeparators(named);
}

bool HasPercentEscape(std::string_view text) noexcept {
    return HasEscapeIn(text);
}

void PercentDecode(std::u16string& text, std::size_t from) {
    // Up to the first '%' nothing moves; from there each escape takes three units and gives at
    // most one, so the text is written behind where it is read.
    const std::size_t first = text.find(u'%', from);
    if (first == std::u16string::npos) return;
    std::string bytes;
    char16_t* const start = text.data() + first;
    const std::u16string_view rest(start, text.size() - first);
    const auto end = CopyDecoding<false>(rest, start, 0, bytes);
    text.resize(first + static_cast<std::size_t>(end - start));
}

void UriToLocation(std::u16string& uri) {
    if (FormIn(std::u16string_view(uri)) != LocationForm::Path) return;
    PercentDecode(uri);
    Backslashes(uri.data(), uri.size());
}

void Backslashes(char16_t* text, std::size_t size) noexcept {
    std::replace(text, text + size, u'/', u'\\');
}

bool HasDrive(std::u16string_view location) {
    const std::size_t second = UnitsOfCharacters(location, 1);
    return second < location.size() && location[second] == u':';
}

std::u16string_view FolderOf(std::u16string_view location) {
    const std::u16string_view seen = UpToNul(location);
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
}  // namespace sonvista
