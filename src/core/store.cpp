#include "core/store.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace sonvista {

void PlaylistStore::Begin(std::u16string_view playlistPath) {
    Clear();
    encoding_.store(TextEncoding::Ansi, std::memory_order_relaxed);
    settled_.store(false, std::memory_order_relaxed);
    prefixLength_ = UnitsOfCharacters(playlistPath, 2);
    playlistPath.copy(prefix_, prefixLength_);
}

namespace {

// A buffer that a huge text made huge is let go, rather than held for the next, ordinary text.
void LetGoIfHuge(std::u16string& buffer) noexcept {
    if (buffer.capacity() > (std::size_t{1} << 16)) std::u16string().swap(buffer);
}

// Such a location has its second character at its second byte, in every encoding.
bool StartsWithAscii(std::string_view location) {
    return location.empty() || static_cast<unsigned char>(location[0]) < 0x80;
}

}  // namespace

bool PlaylistStore::HasDriveIn(TextEncoding encoding, std::string_view location) const {
    if (StartsWithAscii(location)) return location.size() >= 2 && location[1] == ':';
    // Any other is decided on its first characters; two take at most 8 bytes in any encoding.
    std::u16string head;
    DecodeIn(encoding, location.substr(0, std::min<std::size_t>(location.size(), 8)), head);
    return HasDrive(head);
}

bool PlaylistStore::NeedsPrefixIn(TextEncoding encoding, LocationForm form,
                                  std::string_view location) const {
    switch (form) {
        case LocationForm::Stream:
            return false;
        case LocationForm::FileUri:
            return FileUriNeedsDrive(location);
        case LocationForm::Path:
            break;
    }
    return !StartsWithTwoSeparators(location) && !HasDriveIn(encoding, location);
}

void PlaylistStore::SetEncoding(TextEncoding encoding) {
    encoding_.store(encoding, std::memory_order_relaxed);
    // Only a location that does not start with ASCII may read otherwise now; the others are
    // left alone, as other threads may be reading them.
    ForEachRecord([&](Record& r) {
        const std::string_view location(r.text + r.nameLength, r.locationLength);
        if (!StartsWithAscii(location))
            r.prefixed = static_cast<std::uint8_t>(NeedsPrefixIn(encoding, r.form, location));
    });
    settled_.store(true, std::memory_order_release);
}

void PlaylistStore::Decode(std::string_view text, std::u16string& out) const {
    DecodeIn(Encoding(), text, out);
}

void PlaylistStore::DecodeIn(TextEncoding encoding, std::string_view text,
                             std::u16string& out) const {
    if (IsAscii(text)) {
        // The same in every encoding.
        out.resize(text.size());
        std::copy(text.begin(), text.end(), out.begin());
    } else if (encoding == TextEncoding::Utf8) {
        DecodeUtf8(text, out);
    } else {
        ansi_(text, out);
    }
}

void PlaylistStore::Clear() noexcept {
    for (auto& block : blocks_)
        block.reset();
    count_ = 0;
    std::vector<std::unique_ptr<char[]>>().swap(chunks_);
    free_ = nullptr;
    freeSize_ = 0;
    std::u16string().swap(copied_);
    std::unordered_map<std::size_t, std::u16string>().swap(relinked_);
    std::vector<std::vector<BeforeRelink>>().swap(undo_);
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
    if (count_ >= kMaxRows || name.size() > kMaxText || location.size() > kMaxText) return false;
    try {
        const std::size_t block = BlockOf(count_);
        if (!blocks_[block])
            blocks_[block] = std::make_unique_for_overwrite<Record[]>(kFirstBlock << block);
        char* text = Allocate(name.size() + location.size());
        if (!name.empty()) std::memcpy(text, name.data(), name.size());
        if (!location.empty()) std::memcpy(text + name.size(), location.data(), location.size());
        // A location that does not start with ASCII is decided once the encoding is settled,
        // by SetEncoding if that is still to come; nothing reads its prefix before then.
        const LocationForm form = FormOf(location);
        const bool prefixed = (StartsWithAscii(location) || EncodingSettled()) &&
                              NeedsPrefixIn(Encoding(), form, location);
        blocks_[block][count_ - FirstRowOf(block)] =
            Record{text,
                   static_cast<std::uint32_t>(name.size()),
                   static_cast<std::uint32_t>(location.size()),
                   0,
                   static_cast<std::uint8_t>(prefixed),
                   kMissing,
                   form,
                   0};
        ++count_;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

namespace {

// What the system sees of a text: up to its first NUL.
void CutAtNul(std::u16string& text) {
    text.resize(UpToNul(std::u16string_view(text)).size());
}

}  // namespace

namespace {

// Copies `text` into a list's buffer of `room` units: at most `room` - 1 of them, never half a
// surrogate pair, then a zero unit.
void PutShown(std::u16string_view text, char16_t* buffer, std::size_t room) {
    std::size_t n = std::min(text.size(), room - 1);
    // Half a surrogate pair is no character: the cut goes before it.
    if (n != 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    if (n != 0) text.copy(buffer, n);
    buffer[n] = u'\0';
}

// A cell shows no more than `room` units, and those come from at most 3 bytes each (a pair
// from 4): a longer text is decoded only as far as that. A `file:` URI or a decoded location
// shows the path it names; such a path is never longer than its text.
std::size_t BytesShownIn(std::size_t room) {
    return room <= std::size_t(-1) / 4 - 4 ? 4 * room + 4 : std::size_t(-1);
}

}  // namespace

void PlaylistStore::ShownName(std::size_t row, std::u16string& out) const {
    Decode(UpToNul(Name(row)), out);
}

void PlaylistStore::ShownName(std::size_t row, char16_t* buffer, std::size_t room) const {
    const std::string_view name = UpToNul(Name(row));
    std::u16string text;
    Decode(name.substr(0, std::min(name.size(), BytesShownIn(room))), text);
    PutShown(text, buffer, room);
}

void PlaylistStore::ShownLocationIn(std::size_t row, std::size_t most, std::u16string& out) const {
    const Record& r = At(row);
    if (r.relinked != 0) {
        out.assign(UpToNul(std::u16string_view(relinked_.at(row))));
        return;
    }
    const std::string_view location = UpToNul(Location(row));
    // A NUL in the prefix itself ends the text there.
    const std::u16string_view prefix = Prefix();
    const std::size_t prefixShown = UpToNul(prefix).size();
    out.clear();
    if (Prefixed(row) && prefixShown != prefix.size()) {
        out.assign(prefix.substr(0, prefixShown));
        return;
    }
    Decode(location.substr(0, std::min(location.size(), most)), out);
    if (r.form == LocationForm::FileUri) FileUriToPath(out);
    if ((LoadCheck(r) & kResultBits) == kFoundDecoded) PercentDecode(out);
    CutAtNul(out);
    if (Prefixed(row)) out.insert(0, prefix);
}

void PlaylistStore::ShownLocation(std::size_t row, std::u16string& out) const {
    ShownLocationIn(row, std::size_t(-1), out);
}

void PlaylistStore::ShownLocation(std::size_t row, char16_t* buffer, std::size_t room) const {
    std::u16string text;
    ShownLocationIn(row, BytesShownIn(room), text);
    PutShown(text, buffer, room);
}

bool PlaylistStore::ShownLocationBytes(std::size_t row, std::u16string_view& head,
                                       std::string_view& tail) const noexcept {
    const Record& r = At(row);
    // A plain path with no escapes to decode shows its bytes, after the prefix.
    if (r.form != LocationForm::Path || r.relinked != 0) return false;
    tail = UpToNul(Location(row));
    if (tail.find('%') != std::string_view::npos) return false;
    head = {};
    if (r.prefixed == 0) return true;
    head = Prefix();
    return UpToNul(head).size() == head.size() &&
           std::all_of(head.begin(), head.end(), [](char16_t u) { return u < 0x80; });
}

std::size_t PlaylistStore::LocationText(std::size_t row, std::u16string& out) const {
    const Record& r = At(row);
    if (r.relinked != 0) {
        out = relinked_.at(row);
        return 0;
    }
    return LocationTextIn(Encoding(), r.prefixed != 0, r, out);
}

std::size_t PlaylistStore::LocationTextAsUtf8(std::size_t row, std::u16string& out) const {
    const Record& r = At(row);
    if (r.relinked != 0) {
        out = relinked_.at(row);
        return 0;
    }
    return LocationTextIn(TextEncoding::Utf8,
                          NeedsPrefixIn(TextEncoding::Utf8, r.form, Location(row)), r, out);
}

std::size_t PlaylistStore::LocationTextIn(TextEncoding encoding, bool prefixed, const Record& r,
                                          std::u16string& out) const {
    const std::string_view location(r.text + r.nameLength, r.locationLength);
    const std::size_t prefix = prefixed ? prefixLength_ : 0;
    const bool ascii = r.form != LocationForm::Stream && IsAscii(location);
    if (r.form == LocationForm::Path && ascii) {
        out.resize(prefix + location.size());
        std::copy(prefix_, prefix_ + prefix, out.begin());
        std::copy(location.begin(), location.end(),
                  out.begin() + static_cast<std::ptrdiff_t>(prefix));
    } else if (r.form == LocationForm::FileUri && ascii) {
        // The path an ASCII URI names, written from its bytes: never longer than they are.
        out.resize(prefix + location.size() + kUriPathSlack);
        std::copy(prefix_, prefix_ + prefix, out.begin());
        out.resize(prefix + WriteFileUriPath(location, out.data() + prefix));
    } else {
        // Decoded in place, with room for the prefix made first: a location of a hundred
        // megabytes is held once, not twice.
        out.reserve(prefix + location.size());
        DecodeIn(encoding, location, out);
        if (r.form == LocationForm::FileUri) FileUriToPath(out);
        out.insert(0, prefix_, prefix);
    }
    if ((LoadCheck(r) & kResultBits) == kFoundDecoded) PercentDecode(out, prefix);
    return prefix;
}

bool PlaylistStore::CopyText(std::size_t row, std::vector<char16_t>& out, std::size_t& at) const {
    const Record& r = At(row);
    if (r.form == LocationForm::Stream) return false;
    const std::size_t start = at;
    auto room = [&](std::size_t n) {
        if (out.size() < at + n + 1) out.resize(std::max(out.size() * 2, at + n + 1));
    };
    auto put = [&](std::u16string_view text) {
        const std::size_t n = UpToNul(text).size();
        room(n);
        if (n != 0) text.copy(out.data() + at, n);
        at += n;
        return n == text.size();  // the text goes on past this piece
    };
    auto staged = [&] {
        Backslashes(out.data() + start, at - start);
        // A device is no file to hand to another program.
        if (KindOf(std::u16string_view(out.data() + start, at - start)) != PathKind::Device)
            return true;
        at = start;
        return false;
    };
    if (r.relinked != 0) {
        put(relinked_.at(row));
        return staged();
    }
    if (r.form != LocationForm::Path || (LoadCheck(r) & kResultBits) == kFoundDecoded) {
        // The path a URI names, or the decoded location, as the existence test saw it.
        LocationText(row, copied_);
        put(copied_);
        LetGoIfHuge(copied_);
        return staged();
    }
    if (Prefixed(row) && !put(Prefix())) return staged();
    // Most locations are ASCII up to their end or first NUL: widened straight into `out`.
    const std::string_view location = Location(row);
    room(location.size());
    const std::size_t ascii = WidenAscii(location, out.data() + at);
    if (ascii == location.size() || location[ascii] == '\0') {
        at += ascii;
        return staged();
    }
    Decode(UpToNul(location), copied_);
    put(copied_);
    LetGoIfHuge(copied_);
    return staged();
}

bool PlaylistStore::Relink(const std::vector<NewLocation>& rows) {
    if (rows.empty()) return true;
    try {
        std::vector<BeforeRelink> before;
        before.reserve(rows.size());
        for (const NewLocation& to : rows) {
            const Record& r = At(to.row);
            before.push_back(
                BeforeRelink{to.row, r.image, r.prefixed, LoadCheck(r), r.form, r.relinked, {}});
            if (r.relinked != 0) before.back().path = relinked_.at(to.row);
        }
        std::vector<std::u16string> paths;
        paths.reserve(rows.size());
        for (const NewLocation& to : rows)
            paths.push_back(to.path);
        undo_.reserve(undo_.size() + 1);
        // Every row's key is in the map before any row changes; a key added for nothing is
        // taken out again.
        std::vector<std::size_t> added;
        added.reserve(rows.size());
        try {
            for (const NewLocation& to : rows)
                if (relinked_.try_emplace(to.row).second) added.push_back(to.row);
        } catch (const std::bad_alloc&) {
            for (const std::size_t row : added)
                relinked_.erase(row);
            return false;
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::size_t row = rows[i].row;
            relinked_.find(row)->second.swap(paths[i]);
            Record& r = At(row);
            r.relinked = 1;
            r.prefixed = 0;
            r.form = LocationForm::Path;
            Put(row, kExists | kChecked);
        }
        undo_.push_back(std::move(before));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool PlaylistStore::UndoRelink(std::vector<std::size_t>* rows) {
    if (undo_.empty()) return false;
    if (rows != nullptr) {
        try {
            rows->reserve(rows->size() + undo_.back().size());
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    std::vector<BeforeRelink> step = std::move(undo_.back());
    undo_.pop_back();
    // Backwards, so that a row given twice in one step ends as it was before the first.
    for (std::size_t i = step.size(); i-- > 0;) {
        BeforeRelink& b = step[i];
        Record& r = At(b.row);
        r.image = b.image;
        r.prefixed = b.prefixed;
        r.form = b.form;
        r.relinked = b.relinked;
        Put(b.row, b.check);
        if (b.relinked != 0)
            relinked_.find(b.row)->second.swap(b.path);
        else
            relinked_.erase(b.row);
        if (rows != nullptr) rows->push_back(b.row);
    }
    return true;
}

}  // namespace sonvista
