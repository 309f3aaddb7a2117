#include "core/file_index.h"

#include <algorithm>
#include <bit>

#include "core/name_order.h"

namespace sonvista {

std::uint32_t FoldedNameHash(std::u16string_view name) noexcept {
    std::uint64_t h = 14695981039346656037ull;
    for (const char16_t unit : name) {
        h ^= FoldCase(unit);
        h *= 1099511628211ull;
    }
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

bool SameFoldedName(std::u16string_view a, std::u16string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

namespace {

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

}  // namespace

bool FileIndex::HasRoom(std::size_t units) const noexcept {
    return files_.size() < kMaxItems && folders_.size() < kMaxItems &&
           units <= kMaxItems - names_.size();
}

std::uint32_t FileIndex::AddName(std::u16string_view name) {
    const auto at = static_cast<std::uint32_t>(names_.size());
    names_.insert(names_.end(), name.begin(), name.end());
    return at;
}

std::uint32_t FileIndex::AddFolder(std::uint32_t parent, std::u16string_view name) {
    const std::uint32_t at = AddName(name);
    folders_.push_back(Folder{at, static_cast<std::uint32_t>(name.size()), parent});
    return static_cast<std::uint32_t>(folders_.size() - 1);
}

std::uint32_t FileIndex::AddPath(std::u16string_view path) {
    std::uint32_t folder = kNone;
    std::size_t start = 0, at = 0;
    // A share's or a device's leading separators stay with its first component.
    while (at < path.size() && IsSeparator(path[at]))
        ++at;
    for (; at <= path.size(); ++at) {
        if (at < path.size() && !IsSeparator(path[at])) continue;
        if (at > start) folder = AddFolder(folder, path.substr(start, at - start));
        start = at + 1;
    }
    return folder;
}

void FileIndex::AddFile(std::uint32_t folder, std::u16string_view name, std::uint32_t hash) {
    const std::uint32_t at = AddName(name);
    files_.push_back(File{at, static_cast<std::uint16_t>(name.size()), folder, kNone, kNone, hash});
}

void FileIndex::Seal() {
    files_.shrink_to_fit();
    folders_.shrink_to_fit();
    names_.shrink_to_fit();
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(files_.size(), 16));
    std::vector<std::uint32_t> folderHashes(folders_.size());
    for (std::size_t folder = 0; folder < folders_.size(); ++folder)
        folderHashes[folder] = FoldedNameHash(FolderName(static_cast<std::uint32_t>(folder)));
    buckets_.assign(size, kNone);
    inFolder_.assign(size, kNone);
    // Each bucket's files in the order they were found.
    for (std::size_t i = files_.size(); i-- > 0;) {
        File& f = files_[i];
        std::uint32_t& head = buckets_[f.hash & (size - 1)];
        f.next = head;
        head = static_cast<std::uint32_t>(i);
        std::uint32_t& inFolder = inFolder_[PairHash(f.hash, folderHashes[f.folder]) & (size - 1)];
        f.nextInFolder = inFolder;
        inFolder = static_cast<std::uint32_t>(i);
    }
}

void FileIndex::FolderPath(std::uint32_t folder, std::u16string& out) const {
    std::size_t size = 0;
    for (std::uint32_t f = folder; f != kNone; f = folders_[f].parent)
        size += folders_[f].length + 1;
    out.assign(size == 0 ? 0 : size - 1, u'\\');
    std::size_t end = out.size();
    for (std::uint32_t f = folder; f != kNone; f = folders_[f].parent) {
        const std::u16string_view name = FolderName(f);
        end -= name.size();
        std::copy(name.begin(), name.end(), out.begin() + static_cast<std::ptrdiff_t>(end));
        if (end != 0) --end;
    }
}

void FileIndex::FilePath(std::uint32_t file, std::u16string& out) const {
    FolderPath(FolderOf(file), out);
    out += u'\\';
    out += FileName(file);
}

std::size_t FileIndex::Bytes() const noexcept {
    return files_.capacity() * sizeof(File) + folders_.capacity() * sizeof(Folder) +
           names_.capacity() * sizeof(char16_t) +
           (buckets_.capacity() + inFolder_.capacity()) * sizeof(std::uint32_t);
}

}  // namespace sonvista
