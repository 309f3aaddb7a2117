/*
 * Turns the store's per-row check results and the current selection into facts, and the facts into
 * a yes or no per command. KindOfRow classifies one row, FactsOf walks the selected ranges through
 * the view calling it, and CommandEnabled reads only the facts. FactsOf fills only the counts and
 * the two selection flags; the other fields keep their defaults of false or 0 unless set
 * afterwards.
 */
#include "app/command_rules.h"

#include <algorithm>

#include "app/commands.h"

namespace sonvista::app {

RowKind KindOfRow(const PlaylistStore& store, std::size_t row) noexcept {
    // An out-of-range or unchecked row is Unknown before NotAsked is looked at.
    if (row >= store.Count() || !store.Checked(row)) return RowKind::Unknown;
    // Streams, devices and other machines' paths the checks may not look at are never asked
    // about: what the checks may not look at, the commands may not touch.
    if (store.NotAsked(row)) return RowKind::Other;
    return store.Exists(row) ? RowKind::Existing : RowKind::Missing;
}

CommandFacts FactsOf(const PlaylistStore& store, const RowView& view, const SelectedRows& selection,
                     std::size_t selected) {
    CommandFacts facts;
    facts.rows = view.Count();
    facts.selected = selected;
    // With 0 or more than kRowsAtOnce (say 17) selected, both flags stay false and no row is
    // walked.
    if (selected == 0 || selected > kRowsAtOnce) return facts;
    selection.ForEachRange([&](int from, int to) {
        const auto first = static_cast<std::size_t>(from);
        // A range that starts past the view is skipped; its end is clamped to Count() - 1, which
        // cannot underflow because first < Count().
        if (first >= view.Count()) return;
        view.ForEachRow(
            first, std::min(static_cast<std::size_t>(to), view.Count() - 1), [&](std::size_t row) {
                const RowKind kind = KindOfRow(store, row);
                // The flags accumulate over every range: once true they stay true.
                facts.selectedExisting |= kind == RowKind::Existing;
                facts.selectedLocatable |= kind == RowKind::Existing || kind == RowKind::Missing;
            });
    });
    return facts;
}

bool CommandEnabled(unsigned id, const CommandFacts& facts) noexcept {
    const bool someSelected = facts.selected > 0;
    // This repeats FactsOf's limit, so the per-row commands are off exactly when the flags were
    // never gathered.
    const bool fewSelected = someSelected && facts.selected <= kRowsAtOnce;
    switch (id) {
        case ID_OPEN:
        case ID_EXIT:
        case ID_ABOUT:
        case ID_AUTHOR:
            return true;
        case ID_COPY:
        case ID_COPY_AS_PATH:
            return someSelected;
        case ID_SELECT_ALL:
        case ID_SELECT_MISSING:
        case ID_INVERT_SELECTION:
            return facts.rows > 0;
        case ID_FILTER:
            return facts.filterBox;
        case ID_SAVE_AS:
            return facts.playlist;
        case ID_FIND_MISSING:
            return facts.settled && facts.missing > 0;
        case ID_UNDO:
            return facts.settled && facts.canUndo;
        case ID_CHOOSE_FILE:
            // Only one row selected alone may be offered a choice.
            return facts.settled && facts.selected == 1 && facts.selectedHasCandidates;
        case ID_OPEN_FILE:
        case ID_PROPERTIES:
            return fewSelected && facts.selectedExisting;
        case ID_OPEN_FILE_LOCATION:
            return fewSelected && facts.selectedLocatable;
        default:
            return false;
    }
}

}  // namespace sonvista::app
