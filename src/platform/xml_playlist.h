// The XML playlists, read through the system's own XML reader (XmlLite): WPL, the playlist of
// Windows Media Player, and XSPF. The reader processes no DTD, so a playlist can expand no
// entity of its own nor fetch anything, and nests its elements no deeper than kMaxXmlDepth.
//   - WPL: each <media> of <body><seq> under the root <smil>, in document order: its `src` is the
//     location, its `trackTitle` the name (empty without one); a <media> without `src` names
//     nothing.
//   - XSPF: each <track> of <trackList> under the root <playlist>, all in the namespace
//     http://xspf.org/ns/0/: its first <location> is the location, a URI (see UriToLocation),
//     its <title> the name (empty without one); a track without a location names nothing.
// The texts come as UTF-16 and go into the entries as UTF-8.
#pragma once

#include <memory>
#include <string_view>

#include "core/entry_reader.h"
#include "core/formats.h"
#include "platform/handles.h"

namespace sonvista::win {

inline constexpr int kMaxXmlDepth = 64;

// Creates an object of XmlLite, loaded from the system's folder into `module`, by its entry
// (CreateXmlReader, CreateXmlWriter): true, and `object` holding it, or false.
bool CreateFromXmlLite(const char* entry, REFIID iid, void** object, OwnedModule& module);

// What the root element of an XML text (its first bytes at least) is.
enum class XmlRoot {
    Playlist,  // a WPL or XSPF playlist's
    Refused,   // unseen behind a DTD, which no playlist may carry
    Other,     // another element, or none: not XML, damaged before its root, no XmlLite
};
XmlRoot XmlRootOf(std::string_view head);

class XmlPlaylistReader final : public EntryReader {
  public:
    explicit XmlPlaylistReader(ByteSource& file) : file_(file) {}
    // Damaged: the text is not well-formed XML, carries a DTD, nests too deep, or XmlLite is
    // not there; the entries before the damage have been given.
    ReadEnd Read(PlaylistState& state, const std::function<bool()>& entry) override;
    bool EncodingSettled() const override { return true; }
    TextEncoding Encoding() const override { return TextEncoding::Utf8; }

  private:
    ByteSource& file_;
};

// The reader of a playlist's entries, chosen by its first bytes (KindOfHead, then XmlRootOf).
// `path`: the playlist's own path, whose name may say UTF-8.
std::unique_ptr<EntryReader> EntryReaderFor(HeadSource& file, std::u16string_view path);

}  // namespace sonvista::win
