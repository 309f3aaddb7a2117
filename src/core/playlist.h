// The playlist reader: turns the bytes of an M3U file into list rows, and gives each row's
// location a drive and an image index. Portable: everything the system does for it comes in
// through the small interfaces below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sonvista {

// Where the playlist's bytes come from. Read() fills up to `size` bytes and returns how many
// it delivered; 0 means the end of the file, and a failed read also delivers 0.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::size_t Read(unsigned char* buffer, std::size_t size) = 0;
    virtual void Close() = 0;
};

// The list the entries go into, one row each, in file order.
class ListRows {
  public:
    virtual ~ListRows() = default;
    // The texts end at their size; a NUL inside them is the list's business.
    virtual void AddRow(const std::string& name, int imageIndex, const std::string& location) = 0;
};

// Whether a location names an existing file (wildcards match; a directory does not count;
// nor does a file whose last-write time is not an MS-DOS date).
class FileProbe {
  public:
    virtual ~FileProbe() = default;
    virtual bool Exists(const std::string& location) = 0;
};

// Appends the icon of a new file type to the small image list. `iconIndex` is handed to the
// shell and keeps whatever the shell leaves in it. Exactly one image is appended per call.
class TypeIcons {
  public:
    virtual ~TypeIcons() = default;
    virtual void AppendIconFor(const std::string& location, std::uint16_t& iconIndex) = 0;
};

// The file types met so far. Slot k (k >= 1) holds the extension whose icon is image k of
// the small image list; image 0 is the placeholder for missing files. Never emptied.
class TypeIconCache {
  public:
    // Completes `location` with the playlist's drive where it has none and returns the image
    // index for it: 0 for a missing file, else the slot of its extension (cached on first use).
    int GetIconIndex(std::string& location, const std::string& playlistPath, FileProbe& probe,
                     TypeIcons& icons);

    // Extension of a location: what follows the last '.', or the whole location without one.
    static std::string_view ExtensionOf(std::string_view location);

    int ExtCount() const { return static_cast<int>(ExtCache.size()) - 1; }
    const std::string& Slot(int k) const { return ExtCache[static_cast<std::size_t>(k)]; }
    std::uint16_t TypeIconIndex = 0;

  private:
    std::vector<std::string> ExtCache{std::string()};  // slot 0 is never used
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_map<std::string, int, Hash, std::equal_to<>> SlotOf;
};

// The reader's state between and during loads, as the main window keeps it.
struct PlaylistState {
    std::string PlaylistPath;
    std::string EntryLocation;
    std::string EntryName;
    unsigned char CurrentChar = 0;
    std::uint32_t BytesRead = 0;
};

// Gives the entry being emitted its image index. It works on the entry as the reader's state
// holds it and may complete state.EntryLocation first (with a drive, say); the row then shows
// the location as it was left.
class EntryIcons {
  public:
    virtual ~EntryIcons() = default;
    virtual int GetIconIndex() = 0;
};

// The reading half of the open command, for a playlist already opened as `source` from
// `path`: empties the entry being assembled, reads to the end of the file, turns each completed
// entry into a row (name, image index, location) and closes `source`. An entry cut off by the
// end of the file is emitted only if its location has more than 3 characters; otherwise its
// location and name stay in `state`.
void LoadPlaylist(ByteSource& source, const std::string& path, PlaylistState& state, ListRows& rows,
                  EntryIcons& icons);

// The same, with each entry's image index from `cache`.
void LoadPlaylist(ByteSource& source, const std::string& path, PlaylistState& state,
                  TypeIconCache& cache, ListRows& rows, FileProbe& probe, TypeIcons& icons);

}  // namespace sonvista
