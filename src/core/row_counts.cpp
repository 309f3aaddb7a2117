#include "core/row_counts.h"

#include "core/row_view.h"
#include "core/selection.h"
#include "core/store.h"

namespace sonvista {

RowCounts CountRows(const PlaylistStore& store, const RowView& view, const SelectedRows& selected) {
    RowCounts counts;
    counts.entries = store.Count();
    for (std::size_t row = 0; row < counts.entries; ++row) {
        if (store.Form(row) == LocationForm::Stream) ++counts.streams;
        // A stream or a row not asked about is never missing.
        if (store.Checked(row) && !store.Exists(row) && !store.NotAsked(row)) ++counts.missing;
    }
    counts.shown = view.Count();
    counts.selected = selected.Count();
    return counts;
}

}  // namespace sonvista
