// The load of a playlist: its entries scanned into the store, their existence tested on the
// runner's threads while the file is still read, then their type images in file order.
// Portable: everything the system does for it comes in through the interfaces of scanner.h,
// probes.h and type_icons.h.
#pragma once

#include <string_view>

#include "core/entry_reader.h"
#include "core/probes.h"
#include "core/scanner.h"
#include "core/store.h"
#include "core/type_icons.h"

namespace sonvista {

// How a load ended: the whole file read, stopped because the store could not grow, or stopped
// at damage in the file (the rows read until then, Count() of them, are complete, tested and
// have their images).
enum class LoadResult { Done, StoreFull, Damaged };

// The reading half of the open command, for a playlist from `path` whose entries `reader`
// reads: empties `store` and the entry being assembled, reads to the end of the file and closes
// it, putting each completed entry into `store` as a row. The file's text encoding is
// chosen as it is read (see text.h). An entry cut off by the end of the file is kept only if
// its location has more than 3 bytes; otherwise its location and name stay in `state`. Every
// row's existence is tested through `runner` while the file is read, in the encoding the file
// turns out to have. Then the rows get their image indexes from `cache` in file order, on the
// calling thread.
LoadResult LoadPlaylist(EntryReader& reader, std::u16string_view path, PlaylistState& state,
                        TypeIconCache& cache, PlaylistStore& store, FileProbe& probe,
                        TypeIcons& icons, ProbeRunner& runner);

// The same for an M3U playlist already opened as `source`.
inline LoadResult LoadPlaylist(ByteSource& source, std::u16string_view path, PlaylistState& state,
                               TypeIconCache& cache, PlaylistStore& store, FileProbe& probe,
                               TypeIcons& icons, ProbeRunner& runner) {
    M3uReader reader(source, path);
    return LoadPlaylist(reader, path, state, cache, store, probe, icons, runner);
}

}  // namespace sonvista
