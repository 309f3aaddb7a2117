// Writing the rows back as a playlist of any of the five formats Sonvista reads: where each row's
// location goes (as it was read, relative to the new file's folder, or a full path; a URI in
// XSPF), and the text of the line-based formats (M3U in UTF-8 or the code page, PLS). The XML
// formats are written by the platform's XML writer from the rows' texts given here. Portable:
// the system comes in through SaveSystem.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/paths.h"
#include "core/store.h"

namespace sonvista {

enum class SaveFormat : std::uint8_t {
    M3u8,  // M3U in UTF-8, without a byte-order mark
    M3u,   // M3U in the system's code page
    Pls,   // PLS in UTF-8, without a byte-order mark
    Xspf,  // XSPF: every location a `file:` URI or a relative reference
    Wpl,   // WPL: every file's location a Windows path
};

// What the writer asks of the system.
class SaveSystem {
  public:
    virtual ~SaveSystem() = default;
    // The full path a location names as the checks and the copy resolve it (the text
    // PlaylistStore::LocationText gives: a driveless one against the playlist's folder, which
    // is the current one); empty when there is none.
    virtual std::u16string FullPath(const std::u16string& location) = 0;
    // `text` in the system's code page, appended to `out`; false, and `out` as it was, when a
    // character has no form there (nothing is ever written as '?').
    virtual bool AppendInCodePage(std::u16string_view text, std::string& out) = 0;
};

// The folders a save moves the rows between, each a full path up to and including its last
// separator.
struct SaveFolders {
    std::u16string_view read;   // the playlist's, against which its driveless locations lie
    std::u16string_view saved;  // the new file's
};

// One row as the new file holds it: its name (none when empty) and its location in the form
// the format takes.
struct WrittenRow {
    std::u16string name;
    std::u16string location;
};

// The rows to write, in the order shown.
struct RowsToSave {
    const PlaylistStore& store;
    std::size_t count = 0;
    // The store row at each place.
    std::function<std::size_t(std::size_t place)> rowAt;
};

// Where the relative rule puts `path`: the rest of it after `folder` when it lies under it
// (the folder's name matched as the system matches names, ignoring case), otherwise nothing.
std::optional<std::u16string_view> PathUnder(std::u16string_view path,
                                             std::u16string_view folder) noexcept;

// A full path as a `file:` URI: `file:///C:/a%20b.mp3`, `file://server/share/x.mp3`; and a
// relative path as a relative reference (`sub/a%20b.mp3`). Each character that a URI's path
// may not hold as it is goes percent-encoded as UTF-8.
std::u16string FileUriOfPath(std::u16string_view fullPath);
std::u16string RelativeReferenceOf(std::u16string_view relativePath);

// Where a row's location goes in the new file (see the README's "Save As" for the rules): a
// row relinked to a file found elsewhere goes by its new full path.
std::u16string LocationToWrite(const PlaylistStore& store, std::size_t row,
                               const SaveFolders& folders, SaveFormat format, SaveSystem& system);

// Why a save cannot write its rows: the place (0-based, in the order shown) of the first row
// that the format or its encoding cannot hold; or the file took no more.
struct SaveRefusal {
    enum class Why : std::uint8_t {
        NoCodePageForm,  // a character of its name or location has no form in the code page
        LineBreak,       // its location holds a line break, which a line-based format cannot
        NotTaken,        // the text's next piece was not taken (Spill said so)
    } why;
    std::size_t place;
};

// Takes a piece of a playlist's text as it is made; false when it cannot (the disk is full).
using Spill = std::function<bool(std::string_view piece)>;
// The pieces a text is handed on in, when it is spilt: about a megabyte, so that a save of any
// size reuses the same memory.
inline constexpr std::size_t kSpillEvery = std::size_t{1} << 20;

// The text of an M3U, M3U8 or PLS playlist of the rows, lines ended by CR LF: appended to
// `out`, or with `spill`, handed to it a piece at a time (what is left at the end stays in
// `out`). Refuses, with the text so far in an unspecified state, as SaveRefusal says.
std::optional<SaveRefusal> WriteLinePlaylist(const RowsToSave& rows, const SaveFolders& folders,
                                             SaveFormat format, SaveSystem& system,
                                             std::string& out, const Spill& spill = nullptr);

// Each row as the XML formats take it, in order, through `row`.
void ForEachWrittenRow(const RowsToSave& rows, const SaveFolders& folders, SaveFormat format,
                       SaveSystem& system, const std::function<void(const WrittenRow&)>& row);

}  // namespace sonvista
