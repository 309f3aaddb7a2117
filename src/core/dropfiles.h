// The shell file list that the clipboard carries as CF_HDROP: a 20-byte DROPFILES header,
// then every staged UTF-16 unit, low byte first, then five zero bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace sonvista {

inline constexpr std::size_t kDropHeaderSize = 20;
inline constexpr std::size_t kDropTrailerSize = 5;

// 2T + 25 for T staged units; nothing when that does not fit in a size_t.
std::optional<std::size_t> DropBlockSize(std::size_t staged);

// Writes every byte of the block for `staged` (locations in UTF-16, each followed by a zero
// unit) into `block`, which must be exactly DropBlockSize(staged.size()) bytes long.
void WriteDropBlock(std::span<const char16_t> staged, std::span<unsigned char> block);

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
