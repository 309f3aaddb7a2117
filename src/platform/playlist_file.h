// The playlist file, and its text in the ANSI code page.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "core/scanner.h"
#include "platform/handles.h"

namespace sonvista::win {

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

}  // namespace sonvista::win
