// Which file a missing row names, among the files a look found (file_look.h): one with the
// row's file name, case-blind, and where several have it, the one whose folders match the row's
// trailing folders most. Nothing fuzzy: a row no file matches with confidence stays missing.
// Portable.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/file_index.h"
#include "core/store.h"

namespace sonvista {

inline constexpr std::size_t kMostCandidates = 100;

// A missing row with several files of its name, none of whose folders match the row's more than
// every other's: the user may choose one of them.
struct SeveralFiles {
    std::size_t row;
    // The full paths of the files that tie for the most folders matched, in the order found:
    // at most kMostCandidates of them.
    std::vector<std::u16string> candidates;
};

// What a find made of the missing rows: "Found 118 of 130 missing files · 2 with several
// candidates · 10 not found". missing == found.size() + several.size() + notFound.
struct FoundFiles {
    std::vector<PlaylistStore::NewLocation> found;  // for PlaylistStore::Relink, in row order
    std::vector<SeveralFiles> several;              // in row order
    std::size_t missing = 0;
    std::size_t notFound = 0;
};

// Matches the store's missing rows against `index`. A row is looked for when its check says
// its file is missing (not a row not asked about, nor one not yet checked), it is no stream,
// and the checks may ask about it (MayAsk: a local path, or another machine's only when
// `playlistOnNetwork`, as FileChecker::OnNetwork says of the playlist; never a device). Its
// file name is the location's last component (up to its first NUL); one with a wildcard, or
// none, is not found. Among the files of that name, case-blind as FoldCase folds, the one whose
// folder names match the most of the row's trailing folder names (case-blind too) is taken
// when exactly one matches strictly more than every other; a single file is taken at once.
// Not to be called while the store's rows are being checked.
FoundFiles MatchMissing(const PlaylistStore& store, const FileIndex& index, bool playlistOnNetwork);

}  // namespace sonvista
