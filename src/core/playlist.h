// The load of a playlist: its entries scanned into the store, their existence tested on the
// runner's threads while the file is read and afterwards in the background, and their type
// images given in file order as the answers come in. Portable: everything the system does for
// it comes in through the interfaces of scanner.h, checks.h and type_icons.h.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "core/entry_reader.h"
#include "core/checks.h"
#include "core/scanner.h"
#include "core/store.h"
#include "core/type_icons.h"

namespace sonvista {

// How the reading of a playlist ended: the whole file read, stopped because the store could not
// grow, or stopped at damage in the file (the rows read until then, Count() of them, are
// complete and are tested as all others).
enum class LoadResult { Done, StoreFull, Damaged };

// One playlist's load at a time. The store, the probe and the runner are used until the tests
// are over or cancelled; the owner reads the store's rows meanwhile, from one thread, the one
// that calls everything here.
class PlaylistLoad {
  public:
    PlaylistLoad(PlaylistStore& store, FileChecker& probe, CheckRunner& runner) noexcept
        : store_(store), probe_(probe), runner_(runner) {}
    ~PlaylistLoad() { Cancel(); }
    PlaylistLoad(const PlaylistLoad&) = delete;
    PlaylistLoad& operator=(const PlaylistLoad&) = delete;

    // The reading half of the open command, for a playlist from `path` whose entries `reader`
    // reads. Cancels the load before, empties the store and the entry being assembled, reads
    // to the end of the file and closes it, putting each completed entry into the store
    // as a row; returns once every row is there. The file's text encoding is chosen as it is
    // read (see text.h). An entry cut off by the end of the file is kept only if its location
    // has more than 3 bytes; otherwise its location and name stay in `state`. Every row's
    // existence is tested through the runner, in the encoding the file turns out to have:
    // while the file is read, and after Start has returned, in the background.
    LoadResult Start(EntryReader& reader, std::u16string_view path, PlaylistState& state);
    // The same for an M3U playlist already opened as `source`.
    LoadResult Start(ByteSource& source, std::u16string_view path, PlaylistState& state) {
        M3uReader reader(source, path);
        return Start(reader, path, state);
    }

    // Whether the tests are over: every row answered, or the load cancelled. A failure of the
    // tests comes out of here, once.
    bool TestsOver();
    // Waits until the tests are over; a failure of theirs comes out of here.
    void WaitForTests();
    // Stops the tests at once: none starts afterwards and none is running once it returns. The
    // rows not answered by then stay without an answer.
    void Cancel() noexcept;

    // How many rows have their answer.
    std::size_t Checked() const noexcept;

    // Gives the rows their images in file order, going on from the first row without one,
    // at most `rows` of them: the first existing file of each type gives the type's image.
    // While the tests go on, a row without its answer stops it; once they are over, such a
    // row is passed by as a missing file would be. Returns how many rows have their images.
    std::size_t AssignImages(TypeIconCache& cache, TypeIcons& icons, std::size_t rows);
    std::size_t Imaged() const noexcept { return imaged_; }

    // The image a row shows now: its own (kNotAskedImage for one not asked about, 0 for a
    // missing file, its type's) once it has its answer and, if it exists, its image; until
    // then kCheckingImage.
    int RowImage(std::size_t row) const noexcept;

  private:
    // The tests of the rows, run on the load's thread and the runner's.
    void Test(EntryReader& reader, PlaylistState& state);

    PlaylistStore& store_;
    FileChecker& probe_;
    CheckRunner& runner_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> over_{true};
    std::exception_ptr failure_;  // the load's thread's until over_
    bool onNetwork_ = false;
    // Rows whose answer holds; rows answered as UTF-8 before the encoding was settled, which
    // hold if the file is UTF-8 (otherwise they are tested again and counted above then).
    std::atomic<std::size_t> answered_{0};
    std::atomic<std::size_t> answeredAsUtf8_{0};
    // The reading's end, told by the load's thread.
    std::mutex readMutex_;
    std::condition_variable readDone_;
    bool read_ = false;
    bool readOk_ = false;
    bool full_ = false;
    bool damaged_ = false;
    std::size_t imaged_ = 0;
    std::u16string location_;  // AssignImages'
};

// The whole load in one call, for a caller that waits for it: Start, the tests, and every
// row's image.
LoadResult LoadPlaylist(EntryReader& reader, std::u16string_view path, PlaylistState& state,
                        TypeIconCache& cache, PlaylistStore& store, FileChecker& probe,
                        TypeIcons& icons, CheckRunner& runner);

// The same for an M3U playlist already opened as `source`.
inline LoadResult LoadPlaylist(ByteSource& source, std::u16string_view path, PlaylistState& state,
                               TypeIconCache& cache, PlaylistStore& store, FileChecker& probe,
                               TypeIcons& icons, CheckRunner& runner) {
    M3uReader reader(source, path);
    return LoadPlaylist(reader, path, state, cache, store, probe, icons, runner);
}

}  // namespace sonvista
