// The files a look through the user's folders found: each file's name and folder, the folders
// stored once and each pointing to the folder it lies in, the names in one arena of UTF-16, and
// two hashes to the files of a name, from the file name with its case folded and from that and
// its folder's name. About 24 bytes a file, its two buckets, its name, and its share of its
// folder. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sonvista {

// The hash of a file name as the index keys it: of its units with their case folded (see
// FoldCase in name_order.h: one unit to one, ASCII, Latin, Greek, Cyrillic, Armenian and the
// full-width Latin letters).
std::uint32_t FoldedNameHash(std::u16string_view name) noexcept;
// Whether two names are the same once their case is folded that way.
bool SameFoldedName(std::u16string_view a, std::u16string_view b) noexcept;

class FileIndex {
  public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    // At most so many files and folders each, and units of names in all.
    static constexpr std::size_t kMaxItems = 0xFFFFFFFE;

    // A folder named `name` inside `parent` (kNone for the top of a path); its number.
    std::uint32_t AddFolder(std::uint32_t parent, std::u16string_view name);
    // The folders of a full path, one a component (either separator; a drive's "D:" is one),
    // each inside the one before; the number of the last. The path has at least one component.
    std::uint32_t AddPath(std::u16string_view path);
    // A file named `name` in `folder`, its name's hash FoldedNameHash(name).
    void AddFile(std::uint32_t folder, std::u16string_view name, std::uint32_t hash);
    // Whether another file or folder, and `units` units of names more, have room.
    bool HasRoom(std::size_t units) const noexcept;
    // Makes the hash of the files, once they are all in, and gives back the room not used.
    void Seal();

    std::size_t Files() const noexcept { return files_.size(); }
    std::size_t Folders() const noexcept { return folders_.size(); }
    std::u16string_view FileName(std::uint32_t file) const noexcept {
        const File& f = files_[file];
        return {names_.data() + f.name, f.length};
    }
    std::uint32_t FolderOf(std::uint32_t file) const noexcept { return files_[file].folder; }
    std::u16string_view FolderName(std::uint32_t folder) const noexcept {
        const Folder& f = folders_[folder];
        return {names_.data() + f.name, f.length};
    }
    std::uint32_t Parent(std::uint32_t folder) const noexcept { return folders_[folder].parent; }
    // The folder's full path, with no separator at its end.
    void FolderPath(std::uint32_t folder, std::u16string& out) const;
    // The file's full path.
    void FilePath(std::uint32_t file, std::u16string& out) const;

    // Calls visit(file) for each file whose name is `name` case-blind, until it returns false;
    // `hash` is FoldedNameHash(name). Once sealed.
    template <class Visit>
    void ForEachNamed(std::u16string_view name, std::uint32_t hash, Visit visit) const {
        if (buckets_.empty()) return;
        for (std::uint32_t file = buckets_[hash & (buckets_.size() - 1)]; file != kNone;
             file = files_[file].next)
            if (files_[file].hash == hash && SameFoldedName(FileName(file), name) && !visit(file))
                return;
    }
    // The same for the files of that name in a folder named `folder`, case-blind: a second
    // hash, on the name and its folder's name, so that a name that thousands of folders hold
    // ("01 Intro.mp3") is looked for among the few in a folder of the right name.
    template <class Visit>
    void ForEachNamedIn(std::u16string_view name, std::uint32_t hash, std::u16string_view folder,
                        Visit visit) const {
        if (buckets_.empty()) return;
        const std::uint32_t pair = PairHash(hash, FoldedNameHash(folder));
        for (std::uint32_t file = inFolder_[pair & (inFolder_.size() - 1)]; file != kNone;
             file = files_[file].nextInFolder)
            if (files_[file].hash == hash && SameFoldedName(FileName(file), name) &&
                SameFoldedName(FolderName(FolderOf(file)), folder) && !visit(file))
                return;
    }

    // The bytes the index holds on the heap.
    std::size_t Bytes() const noexcept;

  private:
    struct File {
        std::uint32_t name;  // in names_
        std::uint16_t length;
        std::uint32_t folder;
        std::uint32_t next;          // the next file in its bucket
        std::uint32_t nextInFolder;  // the next file in its bucket of inFolder_
        std::uint32_t hash;
    };
    static std::uint32_t PairHash(std::uint32_t name, std::uint32_t folder) noexcept {
        return name ^ (folder * 0x9E3779B1u + 0x7F4A7C15u);
    }
    struct Folder {
        std::uint32_t name;
        std::uint32_t length;
        std::uint32_t parent;
    };
    std::uint32_t AddName(std::u16string_view name);

    std::vector<File> files_;
    std::vector<Folder> folders_;
    std::vector<char16_t> names_;
    std::vector<std::uint32_t> buckets_;
    std::vector<std::uint32_t> inFolder_;  // on the name and its folder's name
};

}  // namespace sonvista
