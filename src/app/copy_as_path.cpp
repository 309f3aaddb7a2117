#include "app/copy_as_path.h"

#include <algorithm>
#include <vector>

#include "core/paths.h"
#include "core/text.h"

namespace sonvista::app {

std::u16string PathsText(const PlaylistStore& store, const RowView& view,
                         const SelectedRows& selection, PathResolver& resolver) {
    std::u16string text;
    std::vector<char16_t> path;
    std::u16string full;
    std::u16string listed;
    auto addRow = [&](std::size_t row) {
        if (!text.empty()) text += u"\r\n";
        std::size_t at = 0;
        if (!store.CopyText(row, path, at)) {
            store.LocationText(row, listed);
            text += UpToNul(std::u16string_view(listed));
            return;
        }
        path[at] = u'\0';  // CopyText leaves room for it
        const std::u16string_view staged(path.data(), at);
        text += u'"';
        if (NeedsFullPath(staged) && resolver.FullPath(path.data(), full))
            text += full;
        else
            text += staged;
        text += u'"';
    };
    const std::size_t shown = view.Count();
    selection.ForEachRange([&](int from, int to) {
        const auto first = static_cast<std::size_t>(from);
        if (first < shown)
            view.ForEachRow(first, std::min(static_cast<std::size_t>(to), shown - 1), addRow);
    });
    return text;
}

}  // namespace sonvista::app
