#include "app/copy_as_path.h"

#include <vector>

#include "core/paths.h"
#include "core/text.h"

namespace sonvista::app {

std::u16string PathsText(const PlaylistStore& store, const SelectedRows& selection,
                         PathResolver& resolver) {
    std::u16string text;
    std::vector<char16_t> path;
    std::u16string full;
    std::u16string listed;
    const std::size_t rows = store.Count();
    selection.ForEachRange([&](int from, int to) {
        for (auto row = static_cast<std::size_t>(from);
             row <= static_cast<std::size_t>(to) && row < rows; ++row) {
            if (!text.empty()) text += u"\r\n";
            std::size_t at = 0;
            if (!store.CopyText(row, path, at)) {
                store.LocationText(row, listed);
                text += UpToNul(std::u16string_view(listed));
                continue;
            }
            path[at] = u'\0';  // CopyText leaves room for it
            const std::u16string_view staged(path.data(), at);
            text += u'"';
            if (NeedsFullPath(staged) && resolver.FullPath(path.data(), full))
                text += full;
            else
                text += staged;
            text += u'"';
        }
    });
    return text;
}

}  // namespace sonvista::app
