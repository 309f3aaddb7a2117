// The playlist reader: turns the bytes of an M3U file into list rows, and gives each row's
// location a drive and an image index. Portable: everything the system does for it comes in
// through the small interfaces below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/locations.h"
#include "core/store.h"

namespace sonvista {

// Where the playlist's bytes come from. Read() fills up to `size` bytes and returns how many
// it delivered; 0 means the end of the file, and a failed read also delivers 0.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::size_t Read(unsigned char* buffer, std::size_t size) = 0;
    virtual void Close() = 0;
};

// Whether a location names an existing file (wildcards match; a directory does not count;
// nor does a file whose last-write time is not an MS-DOS date). Asked from several threads at
// once. Locations are UTF-16, as the system's wide calls take them.
class FileProbe {
  public:
    virtual ~FileProbe() = default;
    virtual bool Exists(const std::u16string& location) = 0;
    // Whether `folder` (a location up to and including its last separator) surely does not
    // exist, so that nothing in it does. Asked at most a few times per folder and load, once a
    // file in it was found missing; "not sure" is false.
    virtual bool FolderMissing(const std::u16string& folder) {
        (void)folder;
        return false;
    }
    // Whether `path` (a playlist's full path) lies on another machine: a network path, or a
    // drive the system reports as remote. Only then are the network paths in it tested.
    virtual bool OnNetwork(const std::u16string& path) { return KindOf(path) == PathKind::Network; }
};

// The rows of a load as the scan completes them.
class RowFeed {
  public:
    virtual ~RowFeed() = default;
    // Every row below `count` is complete and may be tested. Counts only grow.
    virtual void Publish(std::size_t count) = 0;
};

// Runs the existence tests of a load while its rows are still being read: produce(feed) runs
// on the calling thread and publishes the rows as it completes them; test(first, last) is
// called for the published rows in batches, every row in exactly one batch, on any thread and
// in any order. Run returns once produce has returned and every test has. An exception thrown
// by either comes out of Run.
class ProbeRunner {
  public:
    using Test = std::function<void(std::size_t first, std::size_t last)>;
    virtual ~ProbeRunner() = default;
    virtual void Run(const std::function<void(RowFeed&)>& produce, const Test& test) = 0;
};

// Worker threads, the calling one among them once it has produced, taking the rows in small
// batches. The workers start once there are rows enough to share.
class ThreadedProbeRunner final : public ProbeRunner {
  public:
    explicit ThreadedProbeRunner(unsigned workers = DefaultWorkers()) : workers_(workers) {}
    void Run(const std::function<void(RowFeed&)>& produce, const Test& test) override;
    unsigned Workers() const noexcept { return workers_; }

    // Twice the cores, 4 to 16: a test of a local file is work in the process and scales with
    // the cores; one on a network path mostly waits for the answer, and more threads than
    // cores overlap those waits.
    static unsigned DefaultWorkers();

  private:
    unsigned workers_;
};

// Appends the icon of a new file type to the small image list. `iconIndex` is handed to the
// shell and keeps whatever the shell leaves in it. Exactly one image is appended per call.
class TypeIcons {
  public:
    virtual ~TypeIcons() = default;
    virtual void AppendIconFor(const std::u16string& location, std::uint16_t& iconIndex) = 0;
};

// The image of a row that is not asked about: a stream, a device, or another machine's path in
// a playlist that did not come from the network. The list shows a picture of its own for it,
// after the type icons.
inline constexpr int kNotAskedImage = -1;

// The file types met so far. Slot k (k >= 1) holds the extension whose icon is image k of
// the small image list; image 0 is the placeholder for missing files. Never emptied. The
// extensions are decoded text, compared exactly (case matters).
class TypeIconCache {
  public:
    // One location on its own, as a load treats each: makes `location` what the row shows and
    // the system is given (a `file:` URI the path it names; the playlist's drive, its first two
    // characters, in front where the location has none; decoded when only that names a file)
    // and returns its image index: kNotAskedImage for a location not to be asked about, 0 for
    // a missing file, else the slot of its extension (cached on first use).
    int GetIconIndex(std::u16string& location, std::u16string_view playlistPath, FileProbe& probe,
                     TypeIcons& icons);

    // The image index of an existing file's `extension` (its location as read, without a
    // drive put in front): its slot, cached on first use with the icon of `location`, the text
    // the shell is given.
    int IndexOf(std::u16string_view extension, const std::u16string& location, TypeIcons& icons);

    // Extension of a location: what follows the last '.', or the whole location without one.
    static std::u16string_view ExtensionOf(std::u16string_view location);

    int ExtCount() const { return static_cast<int>(ExtCache.size()) - 1; }
    const std::u16string& Slot(int k) const { return ExtCache[static_cast<std::size_t>(k)]; }
    std::uint16_t TypeIconIndex = 0;

  private:
    std::vector<std::u16string> ExtCache{std::u16string()};  // slot 0 is never used
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view s) const noexcept {
            return std::hash<std::u16string_view>{}(s);
        }
    };
    std::unordered_map<std::u16string, int, Hash, std::equal_to<>> SlotOf;
};

// The reader's state between and during loads, as the main window keeps it.
struct PlaylistState {
    std::u16string PlaylistPath;
    std::string EntryLocation;
    std::string EntryName;
    unsigned char CurrentChar = 0;
    std::uint32_t BytesRead = 0;
};

// How a load ended: the whole file read, or stopped because the store could not grow (the
// rows read until then are complete, tested and have their images).
enum class LoadResult { Done, StoreFull };

// The reading half of the open command, for a playlist already opened as `source` from `path`:
// empties `store` and the entry being assembled, reads to the end of the file and closes
// `source`, putting each completed entry into `store` as a row. The file's text encoding is
// chosen as it is read (see text.h). An entry cut off by the end of the file is kept only if
// its location has more than 3 bytes; otherwise its location and name stay in `state`. Every
// row's existence is tested through `runner` while the file is read, in the encoding the file
// turns out to have. Then the rows get their image indexes from `cache` in file order, on the
// calling thread.
LoadResult LoadPlaylist(ByteSource& source, std::u16string_view path, PlaylistState& state,
                        TypeIconCache& cache, PlaylistStore& store, FileProbe& probe,
                        TypeIcons& icons, ProbeRunner& runner);

// Whether a path holds a character that makes it a search pattern: * ? < > or ".
inline bool HasPatternCharacter(std::u16string_view path) noexcept {
    constexpr std::uint64_t kPattern = (std::uint64_t{1} << '*') | (std::uint64_t{1} << '?') |
                                       (std::uint64_t{1} << '<') | (std::uint64_t{1} << '>') |
                                       (std::uint64_t{1} << '"');
    for (const char16_t c : path)
        if (c < 64 && ((kPattern >> c) & 1) != 0) return true;
    return false;
}

// The folder of a location as the missing-folder shortcut knows it: up to and including the
// last separator of what the system sees (the text up to its first NUL). Empty where that
// folder cannot speak for its files: no separator, wildcards, or a last name ending in '.',
// ' ' or a separator.
std::u16string_view FolderOf(std::u16string_view location);

}  // namespace sonvista
