// Saving a playlist: the system's side of the core's writer (full paths, the code page), the
// XML formats through the system's XML writer (XmlLite), and a file that is never half-written.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/playlist_writer.h"

namespace sonvista::win {

// Full paths as this process's current directories resolve them, and the ANSI code page.
class SystemSave final : public SaveSystem {
  public:
    std::u16string FullPath(const std::u16string& location) override;
    bool AppendInCodePage(std::u16string_view text, std::string& out) override;
};

// How saving a file went: nothing failed (error 0), or the system's error and the step it
// came at; Stopped when what was to be written refused to go on (no system error).
struct SaveOutcome {
    enum class Step : unsigned char {
        None,
        Creating,
        Writing,
        Flushing,
        Replacing,
        Stopped
    } step = Step::None;
    DWORD error = 0;
    explicit operator bool() const noexcept { return step == Step::None; }
};

// Writes what `produce` hands to its Spill, piece by piece, to `path` so that the file is
// either the old one or the whole new one: they go to a new file beside it, flushed to the
// disk, which then takes the old one's place in one step (ReplaceFileW for a file that exists,
// which keeps its attributes and permissions; MoveFileExW with MOVEFILE_WRITE_THROUGH
// otherwise). On any failure, and when `produce` returns false, the old file is as it was and
// the new one is removed.
SaveOutcome SaveFileWhole(const std::wstring& path,
                          const std::function<bool(const Spill&)>& produce);
SaveOutcome SaveFileWhole(const std::wstring& path, std::string_view bytes);

// The playlist of `rows` in `format` saved whole to `path`, made as it is written, a piece at a
// time. The XML formats are UTF-8 without a byte-order mark, indented, lines ended by CR LF.
struct PlaylistSaved {
    SaveOutcome outcome;
    std::optional<SaveRefusal> refusal;  // the rows could not be written in `format`
    bool noXmlWriter = false;            // XmlLite could not be had, or failed
};
PlaylistSaved SavePlaylistFile(const std::wstring& path, const RowsToSave& rows,
                               const SaveFolders& folders, SaveFormat format, SaveSystem& system);

// The name of the temporary file beside `path` that SaveFileWhole writes first.
std::wstring TemporaryNameBeside(const std::wstring& path);

}  // namespace sonvista::win
