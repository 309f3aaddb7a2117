#include "core/dropfiles.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "core/paths.h"

namespace sonvista {
namespace {

// DROPFILES: pFiles = 20 (the paths follow the header), pt = (0, 0), fNC = 0, fWide = 1.
constexpr unsigned char kHeader[kDropHeaderSize] = {20, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                    0,  0, 0, 0, 0, 0, 1, 0, 0, 0};

}  // namespace

std::optional<std::size_t> DropBlockSize(std::size_t staged) {
    constexpr std::size_t kFixed = kDropHeaderSize + kDropTrailerSize;
    if (staged > (std::numeric_limits<std::size_t>::max() - kFixed) / 2) return std::nullopt;
    return 2 * staged + kFixed;
}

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
    std::fill(out, block.data() + block.size(), static_cast<unsigned char>(0));
}

std::size_t StageSelection(const PlaylistStore& store, const SelectedRows& selection,
                           PathResolver& resolver, std::vector<char16_t>& buffer) {
    std::size_t at = 0;
    std::u16string full;
    const std::size_t rows = store.Count();
    selection.ForEachRange([&](int from, int to) {
        for (auto row = static_cast<std::size_t>(from);
             row <= static_cast<std::size_t>(to) && row < rows; ++row) {
            const std::size_t start = at;
            if (!store.CopyText(row, buffer, at)) continue;
            buffer[at] = u'\0';  // CopyText leaves room for it
            if (NeedsFullPath(std::u16string_view(buffer.data() + start, at - start)) &&
                resolver.FullPath(buffer.data() + start, full)) {
                if (buffer.size() < start + full.size() + 1)
                    buffer.resize(std::max(buffer.size() * 2, start + full.size() + 1));
                std::copy(full.begin(), full.end(),
                          buffer.begin() + static_cast<std::ptrdiff_t>(start));
                at = start + full.size();
            }
            buffer[at++] = u'\0';
        }
    });
    return at;
}

}  // namespace sonvista
