#include "core/paths.h"

#include <algorithm>
#include <cstring>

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
    const std::u16string_view uri(text);
    std::u16string_view rest = uri.substr(std::min<std::size_t>(uri.size(), 5));  // "file:"
    rest = rest.substr(0, std::min(rest.size(), rest.find_first_of(u"?#")));
    std::u16string_view authority, path = rest;
    if (rest.size() >= 2 && rest[0] == u'/' && rest[1] == u'/') {
        const std::u16string_view after = rest.substr(2);
        const std::size_t end = std::min(after.size(), after.find_first_of(u"/\\"));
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
    if (authority.empty() && path.size() >= 3 && path[0] == u'/' && IsUriDrive(path.substr(1)))
        path.remove_prefix(1);
    // The pieces move to the front: each lands before (or where) it was read.
    char16_t* const start = text.data();
    char16_t* at = start;
    if (!authority.empty()) {
        *at++ = u'\\';
        *at++ = u'\\';
        at = std::copy(authority.begin(), authority.end(), at);
    }
    at = std::copy(path.begin(), path.end(), at);
    text.resize(static_cast<std::size_t>(at - start));
    PercentDecode(text);
    if (authority.empty()) {
        if (text.size() >= 3 && IsSeparator(text[0]) &&
            IsUriDrive(std::u16string_view(text).substr(1)))
            text.erase(0, 1);
        if (IsUriDrive(std::u16string_view(text))) text[1] = u':';
    }
    Backslashes(text.data(), text.size());
}

bool FileUriNeedsDrive(std::string_view uri) {
    // What most URIs are: `file:///C:/...` or `file:/C:/...`.
    for (const std::size_t drive : {std::size_t{8}, std::size_t{6}}) {
        if (uri.size() >= drive + 3 && uri[drive - 1] == '/' && IsUriDrive(uri.substr(drive, 2)) &&
            (uri[drive + 2] == '/' || uri[drive + 2] == '\\') &&
            (drive == 6 || (uri[5] == '/' && uri[6] == '/')))
            return false;
    }
    const std::string_view head = uri.substr(0, std::min(uri.size(), kUriHeadBytes));
    // Read byte for character: only ASCII decides, and ASCII is the same in every encoding.
    std::u16string path(head.size(), u'\0');
    std::transform(head.begin(), head.end(), path.begin(),
                   [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
    FileUriToPath(path);
    const bool drive = path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == u':';
    return !drive && !StartsWithTwoSeparators(std::u16string_view(path));
}

bool HasPercentEscape(std::string_view text) noexcept {
    return HasEscapeIn(text);
}

void PercentDecode(std::u16string& text, std::size_t from) {
    // Each escape takes three units and gives at most one, so the text is written behind
    // where it is read. Up to the first '%' nothing moves.
    const std::size_t size = text.size();
    const std::size_t first = text.find(u'%', from);
    if (first == std::u16string::npos) return;
    std::size_t read = first, write = first;
    std::string bytes;
    auto escapeAt = [&](std::size_t at) {
        return size - at >= 3 && text[at] == u'%' && HexValue(text[at + 1]) >= 0 &&
               HexValue(text[at + 2]) >= 0;
    };
    while (read < size) {
        if (!escapeAt(read)) {
            text[write++] = text[read++];
            continue;
        }
        bytes.clear();
        for (; read < size && escapeAt(read); read += 3)
            bytes.push_back(
                static_cast<char>(HexValue(text[read + 1]) * 16 + HexValue(text[read + 2])));
        write += Utf8ToUtf16(bytes, text.data() + write);
    }
    text.resize(write);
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
