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
        // The files of the name that match the most trailing folders.
        best.clear();
        std::size_t most = 0;
        index.ForEachNamed(name, FoldedNameHash(name), [&](std::uint32_t file) {
            const std::size_t matched =
                TrailingFolders(path, nameStart, index, index.FolderOf(file));
            if (best.empty() || matched > most) {
                best.assign(1, file);
                most = matched;
            } else if (matched == most) {
                best.push_back(file);
            }
        });
        if (best.empty()) {
            ++result.notFound;
        } else if (best.size() == 1) {
            PlaylistStore::NewLocation found{row, {}};
            index.FilePath(best.front(), found.path);
            result.found.push_back(std::move(found));
        } else {
            // The files that tie for the most folders matched are the candidates.
            SeveralFiles several{row, {}};
            for (const std::uint32_t file : best)
                index.FilePath(file, several.candidates.emplace_back());
            result.several.push_back(std::move(several));
        }
    }
    return result;
}

}  // namespace sonvista
