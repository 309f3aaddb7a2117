// The counts the status bar shows at rest. Numbers only: the window writes them in the
// user's own way.
#pragma once

#include <cstddef>

namespace sonvista {

class PlaylistStore;
class RowView;
class SelectedRows;

struct RowCounts {
    std::size_t entries = 0;  // rows in the playlist
    std::size_t missing = 0;  // checked and not found (streams and rows not asked about aside)
    std::size_t streams = 0;  // locations that are streams
    std::size_t selected = 0;
    std::size_t shown = 0;  // rows on show: entries unless a filter is on
};

// Counts the store's rows; `view` says how many are shown and `selected` how many are
// selected. One pass over the rows' records, for the status at rest, once the checks are over
// (a row not checked counts as not missing).
RowCounts CountRows(const PlaylistStore& store, const RowView& view, const SelectedRows& selected);

}  // namespace sonvista
