// The rules of a playlist's locations applied one location after another: what the whole load
// (its threads, its store, its shortcuts) must come to. Each rule is written out here on its own,
// plainly and slowly, apart from the program's reading of paths: a location's form, the path a
// `file:` URI names, the playlist's drive in front, where a path leads and whether the system
// may be asked about it, and the second try decoded. Only the type-icon cache, the thing
// compared, is the program's. Shared by the unit tests and the fuzz targets.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/playlist_text.h"
#include "core/checks.h"
#include "core/text.h"
#include "core/type_icons.h"
#include "support/latin1.h"
#include "support/literal_playlist.h"

namespace sonvista::support {

namespace rules {

inline bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

inline bool TwoSeparatorsInFront(std::u16string_view text) {
    return text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1]);
}

inline bool IsLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

inline char16_t Lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Whether `text` starts with the ASCII `lower`, letters in any case.
inline bool StartsWithInAnyCase(std::u16string_view text, std::string_view lower) {
    if (text.size() < lower.size()) return false;
    for (std::size_t i = 0; i < lower.size(); ++i)
        if (Lower(text[i]) != static_cast<char16_t>(lower[i])) return false;
    return true;
}

// A drive as a URI may write it: a letter, then ':' or '|'.
inline bool StartsWithUriDrive(std::u16string_view text) {
    return text.size() >= 2 && IsLetter(text[0]) && (text[1] == u':' || text[1] == u'|');
}

inline bool IsFileUri(std::u16string_view location) {
    return StartsWithInAnyCase(location, "file:");
}

// `scheme://` with a scheme of a letter and then letters, digits, '+', '-' or '.', two
// characters at least (one is a drive), 64 at most.
inline bool IsStream(std::u16string_view location) {
    if (IsFileUri(location) || location.empty() || !IsLetter(location[0])) return false;
    std::size_t end = 1;
    while (end < location.size() &&
           (IsLetter(location[end]) || (location[end] >= u'0' && location[end] <= u'9') ||
            location[end] == u'+' || location[end] == u'-' || location[end] == u'.'))
        ++end;
    return end >= 2 && end <= 64 && location.substr(end).starts_with(u"://");
}

inline int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

inline bool EscapeAt(std::u16string_view text, std::size_t i) {
    return i + 3 <= text.size() && text[i] == u'%' && HexDigit(text[i + 1]) >= 0 &&
           HexDigit(text[i + 2]) >= 0;
}

inline bool HasEscape(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (EscapeAt(text, i)) return true;
    return false;
}

// Each run of escapes is the UTF-8 of its bytes; a '%' that starts no escape stays.
inline std::u16string PercentDecoded(std::u16string_view text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        if (!EscapeAt(text, i)) {
            out += text[i++];
            continue;
        }
        std::string bytes;
        for (; EscapeAt(text, i); i += 3)
            bytes += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
        std::u16string decoded;
        DecodeUtf8(bytes, decoded);
        out += decoded;
    }
    return out;
}

// The Windows path a `file:` URI names.
inline std::u16string PathOfFileUri(std::u16string_view uri) {
    std::u16string_view rest = uri.substr(5);
    rest = rest.substr(0, std::min(rest.size(), rest.find_first_of(u"?#")));
    std::u16string_view authority, path = rest;
    if (rest.starts_with(u"//")) {
        const std::u16string_view after = rest.substr(2);
        const std::size_t end = std::min(after.size(), after.find_first_of(u"/\\"));
        authority = after.substr(0, end);
        path = after.substr(end);
        if (authority.size() == 2 && StartsWithUriDrive(authority)) {  // file://C:/a.mp3
            authority = {};
            path = after;
        } else if (authority.size() == 9 && StartsWithInAnyCase(authority, "localhost")) {
            authority = {};
        }
    }
    if (authority.empty() && path.size() >= 3 && path[0] == u'/' &&
        StartsWithUriDrive(path.substr(1)))
        path = path.substr(1);  // /C:/a.mp3
    std::u16string text = authority.empty() ? u"" : u"\\\\" + std::u16string(authority);
    text = PercentDecoded(text + std::u16string(path));
    if (authority.empty()) {
        if (text.size() >= 3 && IsSeparator(text[0]) &&
            StartsWithUriDrive(std::u16string_view(text).substr(1)))
            text.erase(0, 1);  // /C%3A/a.mp3
        if (StartsWithUriDrive(text)) text[1] = u':';
    }
    for (char16_t& c : text)
        if (c == u'/') c = u'\\';
    return text;
}

// The units of the first `count` characters of `text`, a surrogate pair being one.
inline std::size_t FirstCharacters(std::u16string_view text, std::size_t count) {
    std::size_t at = 0;
    for (; count > 0 && at < text.size(); --count) {
        const bool pair = text[at] >= 0xD800 && text[at] <= 0xDBFF && at + 1 < text.size() &&
                          text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF;
        at += pair ? 2 : 1;
    }
    return at;
}

// A plain location's drive: its second character is ':'.
inline bool HasDrive(std::u16string_view location) {
    const std::size_t second = FirstCharacters(location, 1);
    return second < location.size() && location[second] == u':';
}

// Where a path leads: this machine, another machine (`\\server\share`, `\\?\UNC\...`), or a
// device (`\\.\...`, and `\\?\...` but a drive's or a share's).
enum class Reach { ThisMachine, OtherMachine, Device };
inline Reach ReachOf(std::u16string_view path) {
    if (!TwoSeparatorsInFront(path)) return Reach::ThisMachine;
    if (path.size() < 4 || (path[2] != u'?' && path[2] != u'.') || !IsSeparator(path[3]))
        return Reach::OtherMachine;
    if (path[2] == u'.') return Reach::Device;
    const std::u16string_view rest = path.substr(4);
    if (StartsWithInAnyCase(rest, "unc") && (rest.size() == 3 || IsSeparator(rest[3])))
        return Reach::OtherMachine;
    if (rest.size() >= 2 && IsLetter(rest[0]) && rest[1] == u':') return Reach::ThisMachine;
    return Reach::Device;
}

// Another machine only from a playlist that lies on one itself; a device never.
inline bool MayAsk(std::u16string_view path, bool playlistOnNetwork) {
    const Reach reach = ReachOf(path);
    return reach == Reach::ThisMachine || (reach == Reach::OtherMachine && playlistOnNetwork);
}

// What follows the last '.', or the whole location without one.
inline std::u16string_view Extension(std::u16string_view location) {
    const std::size_t dot = location.rfind(u'.');
    return dot == std::u16string_view::npos ? location : location.substr(dot + 1);
}

}  // namespace rules

// One location of the playlist at `playlistPath`, on its own: makes `location` what the row
// shows and the system is given, and returns its image index: kNotAskedImage for a location not
// to be asked about, 0 for a missing file, else the slot of its type in `cache`.
inline int LookUp(TypeIconCache& cache, std::u16string& location, std::u16string_view playlistPath,
                  FileChecker& probe, TypeIcons& icons) {
    using namespace rules;
    if (IsStream(location)) return kNotAskedImage;
    const bool uri = IsFileUri(location);
    if (uri) location = PathOfFileUri(location);
    // Without a drive or a server, the playlist's first two characters go in front.
    const bool hasDrive = uri ? location.size() >= 2 && IsLetter(location[0]) && location[1] == u':'
                              : HasDrive(location);
    std::size_t drive = 0;
    if (!hasDrive && !TwoSeparatorsInFront(location)) {
        drive = FirstCharacters(playlistPath, 2);
        location.insert(0, playlistPath.substr(0, drive));
    }

    const bool onNetwork = probe.OnNetwork(std::u16string(playlistPath));
    if (!MayAsk(location, onNetwork)) return kNotAskedImage;
    if (!probe.Exists(location)) {
        // A plain path with escapes: perhaps the file is there under the decoded name.
        const std::u16string_view own = std::u16string_view(location).substr(drive);
        if (uri || !HasEscape(own)) return 0;
        const std::u16string decoded = location.substr(0, drive) + PercentDecoded(own);
        if (!MayAsk(decoded, onNetwork) || !probe.Exists(decoded)) return 0;
        location = decoded;
    }
    // The type is the location's own, without the drive put in front.
    return cache.IndexOf(Extension(std::u16string_view(location).substr(drive)), location, icons);
}

// A playlist's bytes as the scanner gets them (a byte-order mark dropped, UTF-16 made UTF-8),
// and the encoding chosen for its text.
struct ScannedText {
    std::string bytes;
    TextEncoding encoding;
};

inline ScannedText TextForScanner(ByteSource& file, bool namesUtf8) {
    PlaylistText text(file, namesUtf8);
    ScannedText out;
    unsigned char buffer[4096];
    for (std::size_t n; (n = text.Read(buffer, sizeof buffer)) != 0;)
        out.bytes.append(reinterpret_cast<const char*>(buffer), n);
    out.encoding = text.Encoding();
    return out;
}

// A row's bytes as text: UTF-8, or ANSI read as Latin-1.
inline std::u16string Decoded(std::string_view bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Ansi) return Widen(bytes);
    std::u16string out;
    DecodeUtf8(bytes, out);
    return out;
}

// The rows of a playlist one after another: the literal reading of its text, then each row's
// location looked up on its own, in file order, in one cache.
struct Listing {
    std::vector<Row> rows;  // as read, without a drive
    std::vector<std::u16string> locations;
    std::vector<int> images;
};

inline Listing ListOneByOne(const ScannedText& text, std::u16string_view playlistPath,
                            FileChecker& probe, TypeIcons& icons, TypeIconCache& cache) {
    Listing out;
    out.rows = Literal::Of(text.bytes, "").rows;
    for (const Row& row : out.rows) {
        std::u16string location = Decoded(row.location, text.encoding);
        out.images.push_back(LookUp(cache, location, playlistPath, probe, icons));
        out.locations.push_back(std::move(location));
    }
    return out;
}

}  // namespace sonvista::support
