// The shell file list that the clipboard carries as CF_HDROP: a 20-byte DROPFILES header,
// then every staged byte as one UTF-16 unit, then five zero bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace sonvista {

// The UTF-16 unit the ANSI code page gives each byte on its own.
using UnitTable = std::array<std::uint16_t, 256>;

inline constexpr std::size_t kDropHeaderSize = 20;
inline constexpr std::size_t kDropTrailerSize = 5;

// 2T + 25 for T staged bytes; nothing when that does not fit in a size_t.
std::optional<std::size_t> DropBlockSize(std::size_t staged);

// Writes every byte of the block for `staged` (locations, each followed by a NUL byte) into
// `block`, which must be exactly DropBlockSize(staged.size()) bytes long.
void WriteDropBlock(std::span<const unsigned char> staged, const UnitTable& units,
                    std::span<unsigned char> block);

}  // namespace sonvista
