/*
 * Builds a Windows DROPFILES block in its wide form, and stages the selected playlist rows for it.
 * Stage writes each row's location into `files` as NUL-terminated units, turned into a full path
 * where needed. It also adds each location as a CRLF-separated line in `text`. DropBlockSize then
 * sizes the block from the staged unit count, and WriteDropBlock fills in the header, the units
 * and a zeroed tail. The two StageSelection overloads differ only in how selection ranges become
 * store rows: taken directly, or through a RowView's shown order.
 */
#include "core/dropfiles.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "core/paths.h"
#include "core/row_view.h"

namespace sonvista {
namespace {

// DROPFILES: pFiles = 20 (the paths follow the header), pt = (0, 0), fNC = 0, fWide = 1.
constexpr unsigned char kHeader[kDropHeaderSize] = {20, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                    0,  0, 0, 0, 0, 0, 1, 0, 0, 0};

}  // namespace

std::optional<std::size_t> DropBlockSize(std::size_t staged) {
    constexpr std::size_t kFixed = kDropHeaderSize + kDropTrailerSize;
    // Refuses a count whose doubled size plus header and trailer would not fit in size_t, rather
    // than letting the sum wrap to a small size.
    if (staged > (std::numeric_limits<std::size_t>::max() - kFixed) / 2) return std::nullopt;
    return 2 * staged + kFixed;
}

// `block` must be at least DropBlockSize(staged.size()) bytes; the copy and fill here assume that
// room.
void WriteDropBlock(std::span<const char16_t> staged, std::span<unsigned char> block) {
    std::copy(std::begin(kHeader), std::end(kHeader), block.begin());
    unsigned char* out = block.data() + kDropHeaderSize;
    // The units go in little-endian, as they are in this machine's memory.
    if constexpr (std::endian::native == std::endian::little) {
        if (!staged.empty()) std::memcpy(out, staged.data(), 2 * staged.size());
        out += 2 * staged.size();
    } else {
        for (const char16_t unit : staged) {
            *out++ = static_cast<unsigned char>(unit & 0xFF);
            *out++ = static_cast<unsigned char>(unit >> 8);
        }
    }
    // Zeroing everything after the units writes the trailer. For example, 3 staged units fill
    // bytes 20 to 25, and the rest of the block is zeroed.
    std::fill(out, block.data() + block.size(), static_cast<unsigned char>(0));
}

namespace {

// Stages the store rows forEachRow(fn) hands to fn, in that order.
template <class ForEachRow>
StagedCopy Stage(const PlaylistStore& store, ForEachRow&& forEachRow, PathResolver& resolver,
                 std::vector<char16_t>& files, std::vector<char16_t>& text) {
    StagedCopy staged;
    std::size_t& at = staged.files;
    std::u16string full;
    std::u16string listed;
    bool firstLine = true;
    auto addLine = [&](std::u16string_view line) {
        // Every line but the first is preceded by CRLF. Doubling the buffer keeps repeated growth
        // cheap, and `staged.text`, not text.size(), marks how much is in use.
        const std::size_t end = staged.text + (firstLine ? 0 : 2) + line.size();
        if (text.size() < end) text.resize(std::max(text.size() * 2, end));
        if (!firstLine) {
            text[staged.text++] = u'\r';
            text[staged.text++] = u'\n';
        }
        std::copy(line.begin(), line.end(),
                  text.begin() + static_cast<std::ptrdiff_t>(staged.text));
        staged.text = end;
        firstLine = false;
    };
    forEachRow([&](std::size_t row) {
        const std::size_t start = at;
        // On success, files[start, at) holds the row's location.
        if (!store.CopyText(row, files, at)) {
            // No file to hand over; the text still names it as the row lists it.
            store.LocationText(row, listed);
            addLine(UpToNul(std::u16string_view(listed)));
            return;
        }
        // The terminator lets FullPath read the location through a bare pointer.
        files[at] = u'\0';  // CopyText leaves room for it
        if (NeedsFullPath(std::u16string_view(files.data() + start, at - start)) &&
            resolver.FullPath(files.data() + start, full)) {
            if (files.size() < start + full.size() + 1)
                files.resize(std::max(files.size() * 2, start + full.size() + 1));
            std::copy(full.begin(), full.end(), files.begin() + static_cast<std::ptrdiff_t>(start));
            // The full path overwrites the location in place from `start`. For example, a 5-unit
            // location resolved to 20 units leaves `at` at start + 20.
            at = start + full.size();
        }
        addLine(std::u16string_view(files.data() + start, at - start));
        // Each file's terminator follows its text line, so the text never includes it.
        files[at++] = u'\0';
    });
    return staged;
}

}  // namespace

StagedCopy StageSelection(const PlaylistStore& store, const SelectedRows& selection,
                          PathResolver& resolver, std::vector<char16_t>& files,
                          std::vector<char16_t>& text) {
    const std::size_t rows = store.Count();
    auto forEachRow = [&](auto&& fn) {
        selection.ForEachRange([&](int from, int to) {
            // Stopping at the store's count skips the part of a range that lies past the last row.
            for (auto row = static_cast<std::size_t>(from);
                 row <= static_cast<std::size_t>(to) && row < rows; ++row)
                fn(row);
        });
    };
    return Stage(store, forEachRow, resolver, files, text);
}

StagedCopy StageSelection(const PlaylistStore& store, const RowView& view,
                          const SelectedRows& selection, PathResolver& resolver,
                          std::vector<char16_t>& files, std::vector<char16_t>& text) {
    const std::size_t shown = view.Count();
    auto forEachRow = [&](auto&& fn) {
        selection.ForEachRange([&](int from, int to) {
            const auto first = static_cast<std::size_t>(from);
            // A range starting past the shown rows is dropped, and its end is clamped to the last
            // shown row.
            if (first >= shown) return;
            view.ForEachRow(first, std::min(static_cast<std::size_t>(to), shown - 1), fn);
        });
    };
    return Stage(store, forEachRow, resolver, files, text);
}

}  // namespace sonvista
