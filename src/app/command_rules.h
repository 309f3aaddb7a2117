// When each command of the main window may run: one rule per command, decided on what the list
// shows and what its selected rows are. Portable (no <windows.h>): the window gathers the facts,
// the rule decides, and the menus, the toolbar and the keys all follow it.
#pragma once

#include <cstddef>

#include "core/row_view.h"
#include "core/selection.h"
#include "core/store.h"

namespace sonvista::app {

// Open, Open file location and Properties look at the selected rows one by one, and act on at
// most this many at once: a selection of thousands never starts thousands of programs or
// windows.
inline constexpr std::size_t kRowsAtOnce = 16;

// What a row is, for the commands that act on its file.
enum class RowKind {
    Existing,  // its file was found, where the checks may look
    Missing,   // looked for and not found: its folder may still be there
    Unknown,   // not checked yet
    Other,     // a stream, a device, or a path the checks may not look at
};
RowKind KindOfRow(const PlaylistStore& store, std::size_t row) noexcept;

// What the rules look at.
struct CommandFacts {
    std::size_t rows = 0;      // rows shown
    std::size_t selected = 0;  // of them, selected
    // Among the selected rows, when there are at most kRowsAtOnce: one whose file exists, one
    // whose file or folder can be shown (it exists or is missing).
    bool selectedExisting = false;
    bool selectedLocatable = false;
    bool filterBox = false;  // the window has a filter box
    bool playlist = false;   // a playlist has been read
    // Once the checks are over and no look through folders is under way: rows missing that
    // a find may look for, a step a find or a choice made that Undo takes back, and one row
    // selected alone for which a find offered several files.
    bool settled = false;
    std::size_t missing = 0;
    bool canUndo = false;
    bool selectedHasCandidates = false;
};

// The facts for the rows `view` shows and the selection (view positions, `selected` of them);
// the selected rows are looked at only when there are at most kRowsAtOnce of them.
CommandFacts FactsOf(const PlaylistStore& store, const RowView& view, const SelectedRows& selection,
                     std::size_t selected);

// Whether the command with this id (commands.h) may run now. An unknown id never may.
bool CommandEnabled(unsigned id, const CommandFacts& facts) noexcept;

}  // namespace sonvista::app
