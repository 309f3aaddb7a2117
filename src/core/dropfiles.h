// What a copy hands over: the selected rows' files staged as UTF-16 paths beside their text, and
// the shell file list that the clipboard carries as CF_HDROP: a 20-byte DROPFILES header, then
// every staged UTF-16 unit, low byte first, then five zero bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/selection.h"
#include "core/store.h"

namespace sonvista {

class RowView;

// Resolves a path relative to a current directory to the full path it names, against the
// program's own current directories (those the existence test saw).
class PathResolver {
  public:
    virtual ~PathResolver() = default;
    // The full path of `path` (zero-terminated); false, and `out` unchanged, when the system
    // cannot resolve it.
    virtual bool FullPath(const char16_t* path, std::u16string& out) = 0;
};

// What StageSelection staged: how many units of the file list (T) and of the text.
struct StagedCopy {
    std::size_t files = 0;
    std::size_t text = 0;
};

// Stages the selected rows in list order, once for the file list and once for the text, as a
// copy and a drag hand them over.
// - `files`: each row's location as the store copies it (a stream or a device is left out),
//   and where NeedsFullPath says so, resolved to its full path, as the program that takes the
//   list has current directories of its own; each followed by a zero unit.
// - `text`: one line per row, joined by CR LF, with no line end after the last and no
//   terminator: the path staged for the row's file, or for a stream or a device its location as
//   listed (up to its first NUL).
// The buffers grow as needed and are never made smaller.
StagedCopy StageSelection(const PlaylistStore& store, const SelectedRows& selection,
                          PathResolver& resolver, std::vector<char16_t>& files,
                          std::vector<char16_t>& text);
// The same for a list that shows the store through a view: `selection` holds view positions,
// and the rows are staged in the view's order.
StagedCopy StageSelection(const PlaylistStore& store, const RowView& view,
                          const SelectedRows& selection, PathResolver& resolver,
                          std::vector<char16_t>& files, std::vector<char16_t>& text);

inline constexpr std::size_t kDropHeaderSize = 20;
inline constexpr std::size_t kDropTrailerSize = 5;

// 2T + 25 for T staged units; nothing when that does not fit in a size_t.
std::optional<std::size_t> DropBlockSize(std::size_t staged);

// Writes every byte of the block for `staged` (locations in UTF-16, each followed by a zero
// unit) into `block`, which must be exactly DropBlockSize(staged.size()) bytes long.
void WriteDropBlock(std::span<const char16_t> staged, std::span<unsigned char> block);

}  // namespace sonvista
