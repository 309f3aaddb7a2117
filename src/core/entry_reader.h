// What reads a playlist's entries, whatever its format: the load asks an EntryReader for the
// entries and for the encoding of their texts, and knows nothing else of the file.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "core/playlist_text.h"
#include "core/scanner.h"
#include "core/text.h"

namespace sonvista {

// How a reading ended: at the end of the file (or where entry() asked it to stop), or at
// damage in the file, after the entries already given.
enum class ReadEnd { Complete, Damaged };

class EntryReader {
  public:
    virtual ~EntryReader() = default;
    // Reads the playlist to its end, or until entry() returns false, and closes it. Each
    // completed entry is in state.EntryLocation and state.EntryName when entry() is called,
    // which empties them.
    virtual ReadEnd Read(PlaylistState& state, const std::function<bool()>& entry) = 0;
    // The encoding of the texts put into `state`, final once EncodingSettled() says so, and at
    // the latest once Read has returned.
    virtual bool EncodingSettled() const = 0;
    virtual TextEncoding Encoding() const = 0;
};

// A playlist of text lines, in the encoding PlaylistText chooses, whose entries `Scan` reads.
template <void (*Scan)(ByteSource&, PlaylistState&, const std::function<bool()>&)>
class TextReader final : public EntryReader {
  public:
    // `path`: the playlist's own path, whose name may say UTF-8.
    TextReader(ByteSource& file, std::u16string_view path) : text_(file, NamesUtf8Playlist(path)) {}
    ReadEnd Read(PlaylistState& state, const std::function<bool()>& entry) override {
        Scan(text_, state, entry);
        return ReadEnd::Complete;
    }
    bool EncodingSettled() const override { return text_.EncodingSettled(); }
    TextEncoding Encoding() const override { return text_.Encoding(); }

  private:
    PlaylistText text_;
};

// An M3U playlist: lines through ScanPlaylist.
using M3uReader = TextReader<ScanPlaylist>;

}  // namespace sonvista
