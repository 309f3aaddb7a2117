#include "core/store.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace sonvista {

void PlaylistStore::Begin(std::string_view playlistPath) {
    Clear();
    prefixLength_ = std::min<std::size_t>(playlistPath.size(), 2);
    playlistPath.copy(prefix_, prefixLength_);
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

void PlaylistStore::CellText(std::size_t row, int column, char* buffer,
                             std::size_t room) const noexcept {
    std::size_t at = 0;
    auto put = [&](std::string_view text) {
        const void* nul = std::memchr(text.data(), 0, text.size());
        std::size_t n = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text.data())
                            : text.size();
        n = std::min(n, room - 1 - at);
        if (n != 0) std::memcpy(buffer + at, text.data(), n);
        at += n;
        return nul == nullptr;  // the text goes on past this piece
    };
    if (column == 0) {
        put(Name(row));
    } else if (!Prefixed(row) || put(Prefix())) {
        put(Location(row));
    }
    buffer[at] = '\0';
}

void PlaylistStore::LocationText(std::size_t row, std::string& out) const {
    out.clear();
    if (Prefixed(row)) out.append(Prefix());
    out.append(Location(row));
}

std::size_t PlaylistStore::CopyText(std::size_t row, std::vector<unsigned char>& out,
                                    std::size_t at) const {
    auto put = [&](std::string_view text) {
        const void* nul = std::memchr(text.data(), 0, text.size());
        const std::size_t n =
            nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text.data())
                : text.size();
        if (out.size() < at + n + 1) out.resize(std::max(out.size() * 2, at + n + 1));
        if (n != 0) std::memcpy(out.data() + at, text.data(), n);
        at += n;
        return nul == nullptr;
    };
    if (!Prefixed(row) || put(Prefix())) put(Location(row));
    return at;
}

}  // namespace sonvista
