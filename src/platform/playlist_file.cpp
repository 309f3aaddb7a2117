#include "platform/playlist_file.h"

#include <algorithm>
#include <limits>

#include "platform/wide.h"

namespace sonvista::win {

void DecodeAnsi(std::string_view text, std::u16string& out) {
    out.clear();
    if (text.empty()) return;
    // The call counts in ints: a text past 1 GiB goes a piece of 1 GiB at a time (a double-byte
    // character right at a piece's end would be cut; no list shows such a text anyway).
    constexpr std::size_t kPiece = std::size_t{1} << 30;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t n = std::min(text.size() - at, kPiece);
        const std::size_t done = out.size();
        // Never more units than bytes.
        out.resize(done + n);
        const int units =
            MultiByteToWideChar(CP_ACP, 0, text.data() + at, static_cast<int>(n),
                                reinterpret_cast<wchar_t*>(out.data() + done), static_cast<int>(n));
        out.resize(done + static_cast<std::size_t>(units > 0 ? units : 0));
        at += n;
    }
}

// ---- The playlist file -------------------------------------------------------------------

PlaylistFile PlaylistFile::Open(const std::wstring& path) {
    if (!FitsAnsiCall(path.c_str())) return PlaylistFile(INVALID_HANDLE_VALUE);
    OwnedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    // Names such as aux.m3u or com1.m3u open a device, not a file; a read from a serial port
    // waits for input that never comes. Only a file on disk is a playlist.
    if (file && GetFileType(file.get()) != FILE_TYPE_DISK) file.reset();
    return PlaylistFile(file.release());
}

std::size_t PlaylistFile::Read(unsigned char* buffer, std::size_t size) {
    if (!file_ || size == 0) return 0;
    const DWORD want = size > std::numeric_limits<DWORD>::max() ? std::numeric_limits<DWORD>::max()
                                                                : static_cast<DWORD>(size);
    DWORD got = 0;
    // Only the count decides; a failed read delivers 0, which the reader takes as the end.
    (void)ReadFile(file_.get(), buffer, want, &got, nullptr);
    return got;
}

}  // namespace sonvista::win
