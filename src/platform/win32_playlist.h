// The system's side of the playlist reader and of the copy command: the playlist file, the
// texts in the ANSI code page, the existence test, the shell's type icons, and the clipboard
// block in global memory. Everything goes to the system as UTF-16, through its wide calls.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/dropfiles.h"
#include "core/playlist.h"
#include "platform/handles.h"

namespace sonvista::win {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the system's wide characters are UTF-16");

// A UTF-16 text as the system's wide calls take it.
inline const wchar_t* WideText(const std::u16string& text) noexcept {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// Replaces `out` with the UTF-16 of ANSI text, converted as one string by
// MultiByteToWideChar(CP_ACP), so a double-byte character stays whole. NUL bytes stay NULs.
void DecodeAnsi(std::string_view text, std::u16string& out);

// The playlist opened for reading with read sharing only (a file another program holds open
// for writing cannot be opened). Reads in blocks; a failed read counts as the end of the file.
class PlaylistFile final : public ByteSource {
  public:
    // Empty (operator bool false) when CreateFileW fails, or opens a device rather than a file.
    // A path of more than MAX_PATH characters is refused, as the ANSI call refused it.
    static PlaylistFile Open(const std::wstring& path);

    explicit operator bool() const noexcept { return static_cast<bool>(file_); }
    std::size_t Read(unsigned char* buffer, std::size_t size) override;
    void Close() override { file_.reset(); }

  private:
    explicit PlaylistFile(HANDLE h) noexcept : file_(h) {}
    OwnedFile file_;
};

// The existence test: true only for a first match that is a file (not a directory) whose
// last-write time, as local time, lies in 1980..2107.
// The system sees a location up to its first NUL. A location of more than MAX_PATH units is
// refused, as the ANSI calls refused it.
class DiskFileProbe final : public FileProbe {
  public:
    bool Exists(const std::u16string& location) override;
    // True only when the attribute query of `folder` fails because no such file, folder,
    // drive, server or share exists.
    bool FolderMissing(const std::u16string& folder) override;
    // A network path, or a path on a drive that GetDriveTypeW reports as remote.
    bool OnNetwork(const std::u16string& path) override;

    // The two ways of answering, exposed so the tests can prove they agree.
    static bool ExistsBySearch(const std::u16string& location);      // FindFirstFileW
    static bool ExistsByAttributes(const std::u16string& location);  // GetFileAttributesExW
    static bool NeedsSearch(const std::u16string& location);         // wildcards and the like
};

// The shell's icon for each new type, appended to the small image list (which it borrows).
// Where the shell gives no icon, or the location does not fit its MAX_PATH buffer, the type gets
// the program's generic document icon (icon resource `documentIconId` of `instance`), so every call
// adds exactly one image. The list's last `fixedAfter` images are pictures of the program's own
// that stay after the type icons: each new type's image goes in before them.
class ShellTypeIcons final : public TypeIcons {
  public:
    ShellTypeIcons(HINSTANCE instance, HIMAGELIST images, int documentIconId,
                   int fixedAfter = 0) noexcept
        : instance_(instance),
          images_(images),
          documentIconId_(documentIconId),
          fixedAfter_(fixedAfter) {}
    void AppendIconFor(const std::u16string& location, std::uint16_t& iconIndex) override;

    // Appends `icon` to `images`; if the list refuses it, the generic document icon, and if
    // even that fails, a blank image: one image more in any case. Returns the list's index of
    // the new image, or -1 if none could be added.
    static int AppendImage(HIMAGELIST images, HICON icon, HINSTANCE instance, int documentIconId);

  private:
    HINSTANCE instance_;
    HIMAGELIST images_;
    int documentIconId_;
    int fixedAfter_;
};

// The full path of `location` (zero-terminated), resolved by GetFullPathNameW in this process,
// against the same per-drive current directories the existence test saw. False, and `out`
// unchanged, when the system cannot resolve it.
bool FullPathName(const char16_t* location, std::u16string& out);

// The CF_HDROP block for the staged locations (UTF-16, each followed by a zero unit), in
// GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE) memory; null when it cannot be
// allocated.
HGLOBAL BuildDropBlock(std::span<const char16_t> staged);

}  // namespace sonvista::win
