// The system's side of the playlist reader and of the copy command: the playlist file, the
// existence test, the shell's type icons, and the clipboard block in global memory.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>

#include "core/dropfiles.h"
#include "core/playlist.h"
#include "platform/handles.h"

namespace sonvista::win {

// The playlist opened for reading with read sharing only (a file another program holds open
// for writing cannot be opened). Reads in blocks; a failed read counts as the end of the file.
class PlaylistFile final : public ByteSource {
  public:
    // Empty (operator bool false) when CreateFileA fails, or opens a device rather than a file.
    static PlaylistFile Open(const std::string& path);

    explicit operator bool() const noexcept { return static_cast<bool>(file_); }
    std::size_t Read(unsigned char* buffer, std::size_t size) override;
    void Close() override { file_.reset(); }

  private:
    explicit PlaylistFile(HANDLE h) noexcept : file_(h) {}
    OwnedFile file_;
};

// The existence test: true only for a first match that is a file (not a directory) whose
// last-write time, as local time, lies in 1980..2107.
class DiskFileProbe final : public FileProbe {
  public:
    bool Exists(const std::string& location) override;

    // The two ways of answering, exposed so the tests can prove they agree.
    static bool ExistsBySearch(const std::string& location);      // FindFirstFileA
    static bool ExistsByAttributes(const std::string& location);  // GetFileAttributesExA
    static bool NeedsSearch(const std::string& location);         // wildcards and the like
};

// The shell's icon for each new type, appended to the small image list (which it borrows).
// Holds the icon object of the last type (TypeIcon / TypeIconHandle) until destroyed. Where
// the shell gives no icon, or the location does not fit its MAX_PATH buffer, the type gets the
// program's generic document icon (icon resource `documentIconId` of `instance`), so every call
// appends exactly one image.
class ShellTypeIcons final : public TypeIcons {
  public:
    ShellTypeIcons(HINSTANCE instance, HIMAGELIST images, int documentIconId) noexcept
        : instance_(instance), images_(images), documentIconId_(documentIconId) {}
    void AppendIconFor(const std::string& location, std::uint16_t& iconIndex) override;
    HICON TypeIconHandle() const noexcept { return typeIcon_.get(); }

    // Appends `icon` to `images`; if the list refuses it, the generic document icon, and if
    // even that fails, a blank image: one image more in any case. Returns the list's index of
    // the new image, or -1 if none could be added.
    static int AppendImage(HIMAGELIST images, HICON icon, HINSTANCE instance, int documentIconId);

  private:
    HINSTANCE instance_;
    HIMAGELIST images_;
    int documentIconId_;
    OwnedIcon typeIcon_;
};

// The UTF-16 unit that MultiByteToWideChar(CP_ACP) gives each byte on its own.
UnitTable AnsiUnitTable();

// The CF_HDROP block for the staged locations, in GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT |
// GMEM_DDESHARE) memory; null when it cannot be allocated.
HGLOBAL BuildDropBlock(std::span<const unsigned char> staged);

}  // namespace sonvista::win
