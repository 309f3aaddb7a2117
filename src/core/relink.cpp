#include "core/relink.h"

#include <algorithm>

#include "core/paths.h"

namespace sonvista {

namespace {

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// How many of the folder names before `end` in `path` match the names of `folder` and the
// folders it lies in, from the last on, case-blind. The first component (a drive, or
// a drive's folder relative to its current one) ends the count, the drive not compared.
std::size_t TrailingFolders(std::u16string_view path, std::size_t end, const FileIndex& index,
                            std::uint32_t folder) {
    std::size_t matched = 0;
    while (folder != FileIndex::kNone) {
        while (end > 0 && IsSeparator(path[end - 1]))
            --end;
        std::size_t start = end;
        while (start > 0 && !IsSeparator(path[start - 1]))
            --start;
        if (start == end) break;
        std::u16string_view part = path.substr(start, end - start);
        // "C:Album" is the folder Album on C:, the last one to compare.
        const bool drive = start == 0 && part.size() >= 2 && part[1] == u':';
        if (drive) part.remove_prefix(2);
        if (part.empty() || !SameFoldedName(part, index.FolderName(folder))) break;
        ++matched;
        if (drive) break;
        folder = index.Parent(folder);
        end = start;
    }
    return matched;
}

// The last folder name of `folder` (a path up to its file name): empty for none, or for a drive.
std::u16string_view LastFolder(std::u16string_view folder) {
    while (!folder.empty() && IsSeparator(folder.back()))
        folder.remove_suffix(1);
    std::size_t start = folder.size();
    while (start > 0 && !IsSeparator(folder[start - 1]))
        --start;
    std::u16string_view part = folder.substr(start);
    if (start == 0 && part.size() >= 2 && part[1] == u':') part.remove_prefix(2);
    return part;
}

}  // namespace

FoundFiles MatchMissing(const PlaylistStore& store, const FileIndex& index,
                        bool playlistOnNetwork) {
    FoundFiles result;
    std::u16string location;
    std::vector<std::uint32_t> best;
    for (std::size_t row = 0; row < store.Count(); ++row) {
        if (!store.Checked(row) || store.Exists(row) || store.NotAsked(row)) continue;
        if (store.Form(row) == LocationForm::Stream) continue;
        store.LocationText(row, location);
        const std::u16string_view path = UpToNul(std::u16string_view(location));
        if (!MayAsk(KindOf(path), playlistOnNetwork)) continue;
        ++result.missing;
        std::size_t nameStart = path.size();
        while (nameStart > 0 && !IsSeparator(path[nameStart - 1]))
            --nameStart;
        std::u16string_view name = path.substr(nameStart);
        // "C:a.mp3" names a.mp3 on C:.
        if (nameStart == 0 && name.size() >= 2 && name[1] == u':') name.remove_prefix(2);
        if (name.empty() || HasPatternCharacter(name)) {
            ++result.notFound;
            continue;
        }
        const std::uint32_t hash = FoldedNameHash(name);
        // One file of the name is taken at once.
        std::size_t named = 0;
        std::uint32_t first = FileIndex::kNone;
        index.ForEachNamed(name, hash, [&](std::uint32_t file) {
            if (named++ == 0) first = file;
            return named < 2;
        });
        best.clear();
        if (named == 1) {
            best.push_back(first);
        } else if (named > 1) {
            // Any file in a folder of the row's folder's name matches more than every other;
            // among those, the ones that match the most trailing folders.
            const std::u16string_view folder = LastFolder(path.substr(0, nameStart));
            std::size_t most = 0;
            if (!folder.empty()) {
                index.ForEachNamedIn(name, hash, folder, [&](std::uint32_t file) {
                    const std::size_t matched =
                        TrailingFolders(path, nameStart, index, index.FolderOf(file));
                    if (best.empty() || matched > most) {
                        best.assign(1, file);
                        most = matched;
                    } else if (matched == most) {
                        best.push_back(file);
                    }
                    return true;
                });
            }
            // None: every file of the name ties, matching no folder.
            if (best.empty()) {
                index.ForEachNamed(name, hash, [&](std::uint32_t file) {
                    best.push_back(file);
                    return best.size() < kMostCandidates;
                });
            }
        }
        if (best.empty()) {
            ++result.notFound;
        } else if (best.size() == 1) {
            PlaylistStore::NewLocation found{row, {}};
            index.FilePath(best.front(), found.path);
            result.found.push_back(std::move(found));
        } else {
            // The files that tie for the most folders matched are the candidates.
            SeveralFiles several{row, {}};
            for (std::size_t i = 0; i < std::min(best.size(), kMostCandidates); ++i)
                index.FilePath(best[i], several.candidates.emplace_back());
            result.several.push_back(std::move(several));
        }
    }
    return result;
}

}  // namespace sonvista
