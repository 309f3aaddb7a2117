// The forms a playlist's location comes in, and what each names. Players and playlist tools
// write plain paths, `file:` URIs (percent-encoded, with forward slashes), stream URLs and
// network paths; each is listed, tested and copied in its own way:
//   - a `file:` URI names the Windows path FileUriPath gives (`file:///C:/a%20b.mp3` is
//     `C:\a b.mp3`, `file://server/share/x` is `\\server\share\x`);
//   - any other `scheme://...` is a stream: listed as written, never tested, never copied;
//   - a path of another machine (`\\server\share\...`) is tested only when the playlist itself
//     came from a network location, so that a playlist on a local disk never makes the program
//     contact another machine; a device path (`\\.\...`) is never tested nor copied;
//   - a path with percent escapes that names no file as written may name one decoded.
// Every rule on paths lives here: what a location's form is, where a path leads, whether it has a
// drive, its folder, whether the copy resolves it. Portable: rules on characters, decided here for
// the load, the list and the copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text.h"

namespace sonvista {

// How a location is read, decided on its first characters as the playlist holds them (bytes,
// or UTF-16 units: only ASCII decides).
enum class LocationForm : std::uint8_t {
    Path,     // a path as it stands, perhaps relative, perhaps with percent escapes
    FileUri,  // `file:` in any case: names the path FileUriPath gives
    Stream,   // `scheme://...` with a scheme of two or more characters other than `file`
};
LocationForm FormOf(std::string_view location) noexcept;

// Where a path leads, as the system's path calls read it (either slash is a separator):
// another machine (`\\server\share`, `\\?\UNC\server\share`), a device (`\\.\...`, and any
// `\\?\...` but a drive's or a share's), or this machine (everything else, drive-relative and
// relative paths included).
enum class PathKind : std::uint8_t { Local, Network, Device };
PathKind KindOf(std::u16string_view path) noexcept;

// Whether the system may be asked about a path of this kind: a local one always, another
// machine's only for a playlist that came from the network itself, a device never.
constexpr bool MayAsk(PathKind kind, bool playlistOnNetwork) noexcept {
    return kind == PathKind::Local || (kind == PathKind::Network && playlistOnNetwork);
}

// Whether a path starts with two separators: a server's share or a device. Such a location
// never gets the playlist's drive in front. Looks at the first two characters only.
template <class Char>
constexpr bool StartsWithTwoSeparators(std::basic_string_view<Char> path) noexcept {
    auto separator = [](Char c) { return c == Char('\\') || c == Char('/'); };
    return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

// Makes a `file:` URI (FormOf says FileUri) the Windows path it names, in place: the query and
// fragment cut off, an authority other than `localhost` made a server's share, the drive of
// `/C:/` or `/C|/` freed of its slash, the percent escapes decoded as UTF-8 (an ill-formed
// sequence reads as U+FFFD), and every `/` made `\`. The path is never longer than the URI.
void FileUriToPath(std::u16string& text);

// The same from the URI's bytes, each read as the character of its number (as an ASCII URI
// reads in every encoding): writes the path to `out`, which has room for uri.size() +
// kUriPathSlack units (those past the path's end may be written too), and returns its length.
inline constexpr std::size_t kUriPathSlack = 16;
std::size_t WriteFileUriPath(std::string_view uri, char16_t* out);

// Whether the path a `file:` URI names has neither a drive (a letter and ':') nor a server in
// front, so that it gets the playlist's drive as a plain path does (`file:///music/a.mp3`). The
// URI is given by its bytes, or at least its first kUriHeadBytes of them; decided on ASCII
// alone, so the same in every encoding.
bool FileUriNeedsDrive(std::string_view uri);
inline constexpr std::size_t kUriHeadBytes = 300;

// Makes a location given as a URI (an XSPF playlist's) what an M3U line would hold: a `file:`
// URI or a stream stays as it is; anything else is a relative reference, whose percent escapes
// are decoded (see PercentDecode) and whose every `/` becomes `\`.
void UriToLocation(std::u16string& uri);

// Whether `text` holds a percent escape: `%` and two hexadecimal digits.
bool HasPercentEscape(std::string_view text) noexcept;

// Decodes the percent escapes of `text` from unit `from` on, in place: each run of escapes is
// read as UTF-8 (an ill-formed sequence reads as U+FFFD); a `%` that starts no escape stays.
void PercentDecode(std::u16string& text, std::size_t from = 0);

// Makes every `/` a `\`.
void Backslashes(char16_t* text, std::size_t size) noexcept;

// Whether a location has a drive: its second character (not its second unit) is ':'.
bool HasDrive(std::u16string_view location);

// Whether a path holds a character that makes it a search pattern: * ? < > or ".
inline bool HasPatternCharacter(std::u16string_view path) noexcept {
    constexpr std::uint64_t kPattern = (std::uint64_t{1} << '*') | (std::uint64_t{1} << '?') |
                                       (std::uint64_t{1} << '<') | (std::uint64_t{1} << '>') |
                                       (std::uint64_t{1} << '"');
    for (const char16_t c : path)
        if (c < 64 && ((kPattern >> c) & 1) != 0) return true;
    return false;
}

// The folder of a location as the missing-folder shortcut knows it: up to and including the
// last separator of what the system sees (the text up to its first NUL). Empty where that
// folder cannot speak for its files: no separator, wildcards, or a last name ending in '.',
// ' ' or a separator.
std::u16string_view FolderOf(std::u16string_view location);

// Whether a location goes into the file list as its full path, resolved against the current
// directory of its drive, rather than as it is listed. A full path (`C:\...`, `\\server\...`,
// `\\?\...`, either slash) is copied as it is, and so is a bare drive (`D:`, what an empty
// location becomes), which names no file. Anything else would name a file only relative to a
// current directory that the program that takes the list does not share: `C:..\a.mp3`,
// `C:music\a.mp3`, `\music\a.mp3`. Decided on units, as the system decides it.
// Asked for every copied row, so it looks at no more than the first three units.
inline bool NeedsFullPath(std::u16string_view location) noexcept {
    auto separator = [&](std::size_t i) {
        return i < location.size() && (location[i] == u'\\' || location[i] == u'/');
    };
    if (separator(0) && separator(1)) return false;  // a server's share or a device
    if (location.size() >= 2 && location[1] == u':') return location.size() > 2 && !separator(2);
    return !location.empty();
}

}  // namespace sonvista
