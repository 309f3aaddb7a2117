// The load of a playlist: its entries scanned into the store, their existence tested on the
// runner's threads while the file is still read, then their type images in file order.
// Portable: everything the system does for it comes in through the interfaces of scanner.h,
// probes.h and type_icons.h.
#pragma once

#include <string_view>

#include "core/probes.h"
#include "core/scanner.h"
#include "core/store.h"
#include "core/type_icons.h"

namespace sonvista {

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

}  // namespace sonvista
