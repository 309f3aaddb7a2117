// The load of a playlist: its entries scanned into the store, their existence checked on the
// runner's threads while the file is read and afterwards in the background, and their type
// images given in file order as the answers come in. Portable: everything the system does for
// it comes in through the interfaces of scanner.h, checks.h and type_icons.h.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "core/check_runner.h"
#include "core/checks.h"
#include "core/entry_reader.h"
#include "core/scanner.h"
#include "core/store.h"
#include "core/type_icons.h"

namespace sonvista {

// How the reading of a playlist ended: the whole file read, stopped because the store could not
// grow, or stopped at damage in the file (the rows read until then, Count() of them, are
// complete and are checked as all others).
enum class LoadResult { Done, StoreFull, Damaged };

// One playlist's load at a time. The owner reads the store's rows meanwhile, from one thread,
// the one that calls everything here. The load's threads touch the store only until the checks
// are over or Cancel has returned; everything else they use (the checker, the runner, what they
// learn on the way) they share, and the last of them lets it go.
class PlaylistLoad {
  public:
    PlaylistLoad(PlaylistStore& store, std::shared_ptr<FileChecker> checker,
                 std::shared_ptr<CheckRunner> runner,
                 std::shared_ptr<SlowVolumes> volumes = std::make_shared<SlowVolumes>());
    ~PlaylistLoad() { Cancel(); }
    PlaylistLoad(const PlaylistLoad&) = delete;
    PlaylistLoad& operator=(const PlaylistLoad&) = delete;

    // The reading half of the open command, for a playlist from `path` whose entries `reader`
    // reads. Cancels the load before, empties the store and the entry being assembled, reads
    // to the end of the file and closes it, putting each completed entry into the store
    // as a row; returns once every row is there. The file's text encoding is chosen as it is
    // read (see text.h). An entry cut off by the end of the file is kept only if its location
    // has more than 3 bytes; otherwise its location and name stay in `state`. Every row's
    // existence is checked through the runner, in the encoding the file turns out to have:
    // while the file is read, and after Start has returned, in the background. The reader and
    // the state are not touched once Start has returned.
    LoadResult Start(EntryReader& reader, std::u16string_view path, PlaylistState& state);
    // The same for an M3U playlist already opened as `source`.
    LoadResult Start(ByteSource& source, std::u16string_view path, PlaylistState& state) {
        M3uReader reader(source, path);
        return Start(reader, path, state);
    }

    // Whether the checks are over: every row checked, or the load cancelled. A failure of the
    // checks comes out of here, once.
    bool ChecksOver();
    // Waits until the checks are over; a failure of theirs comes out of here.
    void WaitForChecks();
    // Stops the checks at once, without waiting for any call under way: none starts afterwards,
    // and once it returns no result is written into the store any more. The rows not checked
    // by then stay without a result.
    void Cancel() noexcept;

    // How many rows have their result.
    std::size_t Checked() const noexcept;

    // Gives the rows their images in file order, going on from the first row without one,
    // at most `rows` of them: the first existing file of each type gives the type's image.
    // While the checks go on, a row without its result stops it; once they are over, such a
    // row is passed by as a missing file would be. Returns how many rows have their images.
    std::size_t AssignImages(TypeIconCache& cache, TypeIcons& icons, std::size_t rows);
    std::size_t Imaged() const noexcept { return imaged_; }

    // The image a row shows now: its own (kNotAskedImage for one not asked about, 0 for a
    // missing file, its type's) once it has its result and, if it exists, its image; until
    // then kCheckingImage.
    int RowImage(std::size_t row) const noexcept;

  private:
    struct Job;
    // Reads the playlist into the store and checks its rows; on the job's own thread.
    static void ReadAndCheck(Job& job, EntryReader& reader, PlaylistState& state);

    PlaylistStore& store_;
    const std::shared_ptr<FileChecker> checker_;
    const std::shared_ptr<CheckRunner> runner_;
    const std::shared_ptr<SlowVolumes> volumes_;
    // The load under way or last made; its thread holds it too. The owner's thread's.
    std::shared_ptr<Job> job_;
    std::thread thread_;  // the job's thread, until joined or let go
    bool over_ = true;    // the owner's: the job's checks are over and its failure taken
    std::size_t imaged_ = 0;
    std::u16string location_;  // AssignImages'
};

// The whole load in one call, for a caller that waits for it: Start, the checks, and every
// row's image. The checker and the runner are the caller's, in use until it returns.
LoadResult LoadPlaylist(EntryReader& reader, std::u16string_view path, PlaylistState& state,
                        TypeIconCache& cache, PlaylistStore& store, FileChecker& checker,
                        TypeIcons& icons, CheckRunner& runner);

// The same for an M3U playlist already opened as `source`.
inline LoadResult LoadPlaylist(ByteSource& source, std::u16string_view path, PlaylistState& state,
                               TypeIconCache& cache, PlaylistStore& store, FileChecker& checker,
                               TypeIcons& icons, CheckRunner& runner) {
    M3uReader reader(source, path);
    return LoadPlaylist(reader, path, state, cache, store, checker, icons, runner);
}

}  // namespace sonvista
