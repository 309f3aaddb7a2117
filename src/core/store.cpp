#include "core/store.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace sonvista {

void PlaylistStore::Begin(std::u16string_view playlistPath) {
    Clear();
    encoding_ = TextEncoding::Ansi;
    prefixLength_ = UnitsOfCharacters(playlistPath, 2);
    playlistPath.copy(prefix_, prefixLength_);
}

void PlaylistStore::SetEncoding(TextEncoding encoding) {
    encoding_ = encoding;
    // A location that starts with an ASCII character has its second character at its second
    // byte, where Append looked; any other is decided on its first characters (two characters
    // take at most 8 bytes in any encoding).
    std::u16string head;
    for (Record& r : rows_) {
        const char* location = r.text + r.nameLength;
        if (r.locationLength == 0 || static_cast<unsigned char>(location[0]) < 0x80) continue;
        Decode(std::string_view(location, std::min<std::size_t>(r.locationLength, 8)), head);
        r.prefixed = static_cast<std::uint8_t>(!HasDrive(head));
    }
}

void PlaylistStore::Decode(std::string_view text, std::u16string& out) const {
    if (encoding_ == TextEncoding::Utf8) {
        DecodeUtf8(text, out);
    } else {
        ansi_(text, out);
    }
}

void PlaylistStore::Clear() noexcept {
    std::vector<Record>().swap(rows_);
    std::vector<std::unique_ptr<char[]>>().swap(chunks_);
    free_ = nullptr;
    freeSize_ = 0;
}

char* PlaylistStore::Allocate(std::size_t size) {
    if (size <= freeSize_) {
        char* at = free_;
        free_ += size;
        freeSize_ -= size;
        return at;
    }
    chunks_.reserve(chunks_.size() + 1);
    // A text of more than a quarter chunk gets room of its own; the free end stays free.
    if (size > kChunkSize / 4) {
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        return chunks_.back().get();
    }
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunkSize));
    free_ = chunks_.back().get() + size;
    freeSize_ = kChunkSize - size;
    return chunks_.back().get();
}

bool PlaylistStore::Append(std::string_view name, std::string_view location) {
    constexpr std::size_t kMaxText = std::numeric_limits<std::uint32_t>::max();
    if (rows_.size() >= kMaxRows || name.size() > kMaxText || location.size() > kMaxText)
        return false;
    try {
        if (rows_.size() == rows_.capacity())
            rows_.reserve(std::max<std::size_t>(1024, rows_.size() * 2));
        char* text = Allocate(name.size() + location.size());
        if (!name.empty()) std::memcpy(text, name.data(), name.size());
        if (!location.empty()) std::memcpy(text + name.size(), location.data(), location.size());
        const bool hasDrive = location.size() >= 2 && location[1] == ':';
        rows_.push_back(Record{text, static_cast<std::uint32_t>(name.size()),
                               static_cast<std::uint32_t>(location.size()), 0,
                               static_cast<std::uint8_t>(!hasDrive), 0});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

namespace {

// What the system sees of a text: up to its first NUL.
std::string_view UpToNul(std::string_view text) {
    const void* nul = std::memchr(text.data(), 0, text.size());
    return nul ? text.substr(0,
                             static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()))
               : text;
}

}  // namespace

void PlaylistStore::CellText(std::size_t row, int column, char16_t* buffer,
                             std::size_t room) const {
    std::size_t at = 0;
    auto put = [&](std::u16string_view text) {
        std::size_t n = std::min(text.size(), room - 1 - at);
        // Half a surrogate pair is no character: the cut goes before it.
        if (n != 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
        if (n != 0) text.copy(buffer + at, n);
        at += n;
    };
    // A cell shows no more than `room` units, and those come from at most 3 bytes each (a pair
    // from 4): a longer text is decoded only as far as that.
    const std::size_t most = room <= std::size_t(-1) / 4 - 4 ? 4 * room + 4 : std::size_t(-1);
    std::u16string text;
    if (column == 0) {
        const std::string_view name = UpToNul(Name(row));
        Decode(name.substr(0, std::min(name.size(), most)), text);
        put(text);
    } else {
        const std::string_view whole = Location(row);
        const std::string_view location = UpToNul(whole);
        // A NUL in the prefix itself ends the text there.
        const std::u16string_view prefix = Prefix();
        const std::size_t prefixShown = std::min(prefix.size(), prefix.find(u'\0'));
        if (Prefixed(row)) put(prefix.substr(0, prefixShown));
        if (!Prefixed(row) || prefixShown == prefix.size()) {
            Decode(location.substr(0, std::min(location.size(), most)), text);
            put(text);
        }
    }
    buffer[at] = u'\0';
}

std::size_t PlaylistStore::LocationText(std::size_t row, std::u16string& out) const {
    // Decoded in place, with room for the prefix made first: a location of a hundred megabytes
    // is held once, not twice.
    const std::string_view location = Location(row);
    out.reserve(prefixLength_ + location.size());
    Decode(location, out);
    if (!Prefixed(row)) return 0;
    out.insert(0, Prefix());
    return prefixLength_;
}

std::size_t PlaylistStore::CopyText(std::size_t row, std::vector<char16_t>& out,
                                    std::size_t at) const {
    auto put = [&](std::u16string_view text) {
        const std::size_t n = std::min(text.size(), text.find(u'\0'));
        if (out.size() < at + n + 1) out.resize(std::max(out.size() * 2, at + n + 1));
        if (n != 0) text.copy(out.data() + at, n);
        at += n;
        return n == text.size();  // the text goes on past this piece
    };
    thread_local std::u16string location;
    Decode(UpToNul(Location(row)), location);
    if (!Prefixed(row) || put(Prefix())) put(location);
    LetGoIfHuge(location);
    return at;
}

}  // namespace sonvista
