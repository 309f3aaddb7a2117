// The M3U scanner: turns a playlist's bytes into entries. Every line that starts with '#' is a
// comment line whose text after its first comma names the next entry; every other line that is
// not blank is a location. Portable: the bytes come in through ByteSource.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace sonvista {

// Where the playlist's bytes come from. Read() fills up to `size` bytes and returns how many
// it delivered; 0 means the end of the file, and a failed read also delivers 0.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::size_t Read(unsigned char* buffer, std::size_t size) = 0;
    virtual void Close() = 0;
};

// The reader's state between and during loads, as the main window keeps it: the entry being
// assembled, and what was read last.
struct PlaylistState {
    std::string EntryLocation;
    std::string EntryName;
};

// Reads `source` to its end, or until entry() returns false, and closes it. Each completed entry
// is in state.EntryLocation and state.EntryName when entry() is called, which empties them (or
// leaves them, to be read again). A line ends at CR LF, at a CR alone or at an LF alone; a line
// of nothing but spaces and tabs is skipped. The entry the end of the file cuts off is completed
// only if its location has more than 3 bytes; otherwise its texts stay in `state`.
void ScanPlaylist(ByteSource& source, PlaylistState& state, const std::function<bool()>& entry);

}  // namespace sonvista
