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

}  // namespace sonvista
