#include "core/playlist_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/name_order.h"
#include "core/text.h"

namespace sonvista {

namespace {

bool IsSeparator(char16_t c) noexcept {
    return c == u'\\' || c == u'/';
}

bool SameUnit(char16_t a, char16_t b) noexcept {
    if (IsSeparator(a) && IsSeparator(b)) return true;
    return a == b || FoldCase(a) == FoldCase(b);
}

// The path without the system's `\\?\` (or `\\?\UNC\` for a share, given back as `\\`).
std::u16string_view PlainPath(std::u16string_view path, bool& share) noexcept {
    share = false;
    if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == u'?' &&
        IsSeparator(path[3])) {
        const std::u16string_view rest = path.substr(4);
        if (rest.size() >= 4 && StartsWithIgnoringCase(rest, "UNC") && IsSeparator(rest[3])) {
            share = true;
            return rest.substr(4);
        }
        return rest;
    }
    if (StartsWithTwoSeparators(path)) {
        share = true;
        return path.substr(2);
    }
    return path;
}

// Whether a UTF-8 byte may stand as it is in a URI's path: the unreserved characters, the
// sub-delimiters but those that a player's URI parser may take for its own ('&', '+', ';',
// '='), ':' and '@'; and '/', which separates.
bool KeptInUri(unsigned char b) noexcept {
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) return true;
    switch (b) {
        case '-':
        case '.':
        case '_':
        case '~':
        case '!':
        case '$':
        case '\'':
        case '(':
        case ')':
        case '*':
        case ',':
        case ':':
        case '@':
        case '/':
            return true;
        default:
            return false;
    }
}

// Appends `path` with every separator made '/' and every other character a URI's path may not
// hold as it is percent-encoded as UTF-8.
void AppendUriPath(std::u16string_view path, std::u16string& out) {
    std::string bytes;
    AppendUtf8(path, bytes);
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\\') {
            out += u'/';
        } else if (KeptInUri(b)) {
            out += static_cast<char16_t>(b);
        } else {
            out += u'%';
            out += static_cast<char16_t>(kHex[b >> 4]);
            out += static_cast<char16_t>(kHex[b & 15]);
        }
    }
}

bool HasLineBreak(std::u16string_view text) noexcept {
    return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}
bool HasLineBreak(std::string_view bytes) noexcept {
    return std::memchr(bytes.data(), '\r', bytes.size()) != nullptr ||
           std::memchr(bytes.data(), '\n', bytes.size()) != nullptr;
}

// A name on one line: each line break a space.
std::u16string OneLine(std::u16string text) {
    std::replace_if(
        text.begin(), text.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }, u' ');
    return text;
}

// Whether a path is already the full path the system would make of it: a drive's, or a
// share's, with backslashes only and no "." or ".." step.
bool IsFullAsItStands(std::u16string_view path) noexcept {
    const bool drive =
        path.size() >= 3 && path[1] == u':' && path[2] == u'\\' &&
        ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
    if (!drive || path.find(u'/') != std::u16string_view::npos) return false;
    for (std::size_t at = path.find(u'\\'); at != std::u16string_view::npos;
         at = path.find(u'\\', at + 1)) {
        const std::u16string_view rest = path.substr(at + 1);
        if (rest.starts_with(u".\\") || rest.starts_with(u"..\\") || rest == u"." || rest == u"..")
            return false;
    }
    const char16_t last = path.back();
    return last != u'.' && last != u' ';
}

bool SameFolder(std::u16string_view a, std::u16string_view b) noexcept {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameUnit);
}

}  // namespace

std::optional<std::u16string_view> PathUnder(std::u16string_view path,
                                             std::u16string_view folder) noexcept {
    bool pathShare = false, folderShare = false;
    const std::u16string_view p = PlainPath(path, pathShare);
    std::u16string_view f = PlainPath(folder, folderShare);
    if (pathShare != folderShare || f.empty()) return std::nullopt;
    if (!IsSeparator(f.back())) return std::nullopt;  // a folder ends in its separator
    if (p.size() <= f.size() || !std::equal(f.begin(), f.end(), p.begin(), SameUnit))
        return std::nullopt;
    std::u16string_view rest = p.substr(f.size());
    // Nothing that climbs out of the folder, nor a second separator that would root it.
    if (IsSeparator(rest.front())) return std::nullopt;
    for (std::size_t at = 0; at < rest.size();) {
        std::size_t end = at;
        while (end < rest.size() && !IsSeparator(rest[end]))
            ++end;
        const std::u16string_view part = rest.substr(at, end - at);
        if (part.empty() || part == u"." || part == u"..") return std::nullopt;
        at = end + 1;
    }
    return rest;
}

std::u16string FileUriOfPath(std::u16string_view fullPath) {
    bool share = false;
    const std::u16string_view path = PlainPath(fullPath, share);
    std::u16string uri = share ? u"file://" : u"file:///";
    AppendUriPath(path, uri);
    return uri;
}

std::u16string RelativeReferenceOf(std::u16string_view relativePath) {
    std::u16string out;
    // A first segment with a ':' would read as a scheme.
    const std::size_t firstEnd = std::min(relativePath.find_first_of(u"\\/"), relativePath.size());
    if (relativePath.substr(0, firstEnd).find(u':') != std::u16string_view::npos) out = u"./";
    AppendUriPath(relativePath, out);
    return out;
}

std::u16string LocationToWrite(const PlaylistStore& store, std::size_t row,
                               const SaveFolders& folders, SaveFormat format, SaveSystem& system) {
    const LocationForm form = store.Form(row);
    std::u16string asRead;
    store.LocationAsRead(row, asRead);
    // A stream is written as it was.
    if (form == LocationForm::Stream) return asRead;
    // Where the rule puts a file's full path: relative where it lies under the new folder.
    auto placed = [&](const std::u16string& full) {
        if (const auto under = PathUnder(full, folders.saved))
            return format == SaveFormat::Xspf ? RelativeReferenceOf(*under)
                                              : std::u16string(*under);
        return format == SaveFormat::Xspf ? FileUriOfPath(full) : full;
    };
    std::u16string text;
    store.LocationText(row, text);
    text.resize(UpToNul(std::u16string_view(text)).size());
    if (store.Relinked(row)) return placed(text);
    // A device is written as it was.
    if (KindOf(text) == PathKind::Device) return asRead;
    const bool relative = store.Prefixed(row);
    if (relative && !SameFolder(folders.read, folders.saved)) {
        // Away from the folder it was relative to.
        const std::u16string full = system.FullPath(text);
        return full.empty() ? asRead : placed(full);
    }
    // Kept as it was read: as its text in M3U and PLS, in the format's own form in the others.
    switch (format) {
        case SaveFormat::M3u8:
        case SaveFormat::M3u:
        case SaveFormat::Pls:
            return asRead;
        case SaveFormat::Wpl:
            // A path: a URI as the path it names, escapes as the file was found.
            if (form == LocationForm::FileUri) FileUriToPath(asRead);
            if (store.FoundDecoded(row)) PercentDecode(asRead);
            return asRead;
        case SaveFormat::Xspf:
            break;
    }
    if (form == LocationForm::FileUri) return asRead;
    if (store.FoundDecoded(row)) PercentDecode(asRead);
    // A relative path that starts below the playlist's folder stays a relative reference; one
    // rooted at its drive, and any with a drive, become the URI of their full path.
    if (relative && !asRead.empty() && !IsSeparator(asRead.front()))
        return RelativeReferenceOf(asRead);
    if (IsFullAsItStands(text)) return FileUriOfPath(text);
    const std::u16string full = system.FullPath(text);
    return full.empty() ? asRead : FileUriOfPath(full);
}

void ForEachWrittenRow(const RowsToSave& rows, const SaveFolders& folders, SaveFormat format,
                       SaveSystem& system, const std::function<void(const WrittenRow&)>& each) {
    WrittenRow written;
    for (std::size_t place = 0; place < rows.count; ++place) {
        const std::size_t row = rows.rowAt(place);
        rows.store.ShownName(row, written.name);
        written.location = LocationToWrite(rows.store, row, folders, format, system);
        each(written);
    }
}

std::optional<SaveRefusal> WriteLinePlaylist(const RowsToSave& rows, const SaveFolders& folders,
                                             SaveFormat format, SaveSystem& system,
                                             std::string& out, const Spill& spill) {
    const bool pls = format == SaveFormat::Pls;
    const bool codePage = format == SaveFormat::M3u;
    // Room made once: for a piece and its last row when the text is spilt, else for the rows'
    // own bytes and each one's line ends and tags (a text of megabytes grown step by step is
    // copied at each step).
    std::size_t room = out.size() + 64;
    if (spill) {
        room += 2 * kSpillEvery;
    } else {
        for (std::size_t place = 0; place < rows.count; ++place) {
            const std::size_t row = rows.rowAt(place);
            room += rows.store.Name(row).size() + rows.store.Location(row).size() + 32;
        }
    }
    out.reserve(room);
    out += pls ? "[playlist]\r\n" : "#EXTM3U\r\n";
    // Texts in UTF-8, or in the code page; false when a character has no form there.
    auto put = [&](std::u16string_view text) {
        if (codePage) return system.AppendInCodePage(text, out);
        AppendUtf8(text, out);
        return true;
    };
    std::u16string name;
    char number[24];
    const PlaylistStore& store = rows.store;
    const bool sameFolder = SameFolder(folders.read, folders.saved);
    // A text whose bytes are already what the file takes: ASCII, or well-formed UTF-8 into
    // UTF-8 (a file read as UTF-8 for its name may hold bytes that are not).
    const bool utf8Store = store.Encoding() == TextEncoding::Utf8;
    auto bytesFit = [&](std::string_view bytes) {
        if (IsAscii(bytes)) return true;
        if (!utf8Store || codePage) return false;
        Utf8Watch watch;
        watch.Feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        return watch.IsUtf8Text();
    };
    for (std::size_t place = 0; place < rows.count; ++place) {
        if (spill && out.size() >= kSpillEvery) {
            if (!spill(out)) return SaveRefusal{SaveRefusal::Why::NotTaken, place};
            out.clear();
        }
        const std::size_t row = rows.rowAt(place);
        // Most rows are kept as they were read, their bytes as they are.
        const std::string_view locationBytes = UpToNul(store.Location(row));
        const std::string_view nameBytes = UpToNul(store.Name(row));
        if (!pls && !store.Relinked(row) && (sameFolder || !store.Prefixed(row)) &&
            bytesFit(locationBytes) && bytesFit(nameBytes) && !locationBytes.empty() &&
            locationBytes.front() != '#' && !HasLineBreak(locationBytes) &&
            !HasLineBreak(nameBytes)) {
            if (!nameBytes.empty()) {
                out += "#EXTINF:-1,";
                out += nameBytes;
                out += "\r\n";
            }
            out += locationBytes;
            out += "\r\n";
            continue;
        }
        std::u16string location = LocationToWrite(store, row, folders, format, system);
        if (HasLineBreak(location)) return SaveRefusal{SaveRefusal::Why::LineBreak, place};
        // A line that starts with '#' is a comment: a relative location that does is written
        // from the folder it lies in.
        if (!pls && !location.empty() && location.front() == u'#') location.insert(0, u".\\");
        store.ShownName(row, name);
        name = OneLine(std::move(name));
        bool fits = true;
        if (pls) {
            std::snprintf(number, sizeof number, "%zu", place + 1);
            out += "File";
            out += number;
            out += '=';
            fits = put(location);
            if (fits && !name.empty()) {
                out += "\r\nTitle";
                out += number;
                out += '=';
                fits = put(name);
            }
        } else {
            if (!name.empty()) {
                out += "#EXTINF:-1,";
                fits = put(name);
                out += "\r\n";
            }
            fits = fits && put(location);
        }
        if (!fits) return SaveRefusal{SaveRefusal::Why::NoCodePageForm, place};
        out += "\r\n";
    }
    if (pls) {
        std::snprintf(number, sizeof number, "%zu", rows.count);
        out += "NumberOfEntries=";
        out += number;
        out += "\r\nVersion=2\r\n";
    }
    return std::nullopt;
}

}  // namespace sonvista
