#include "platform/win32_playlist.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <limits>
#include <utility>
#include <vector>

namespace sonvista::win {

// ---- Texts -------------------------------------------------------------------------------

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

namespace {

// The ANSI calls made a path UTF-16 in a buffer of MAX_PATH + 1 units, so they took no path
// longer than MAX_PATH; the wide calls may take longer ones (Wine's do), which are refused
// here as they always were. The system sees a path up to its first NUL.
bool FitsAnsiCall(const wchar_t* path) {
    return std::wcslen(path) <= MAX_PATH;
}

}  // namespace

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

// ---- The existence test ------------------------------------------------------------------

namespace {

// An MS-DOS date holds the years 1980 to 2107. FileTimeToDosDateTime is not asked: some
// systems wrap 2108 and later round to 1980 instead of failing.
bool IsDosTime(const FILETIME& lastWrite) {
    // Local time is within a day of UTC, so only a time within a day of either end needs the
    // conversion, which is otherwise paid for every existing file.
    constexpr std::uint64_t kSurelyAfter1980 = 119600928000000000;   // 1980-01-02 00:00 UTC
    constexpr std::uint64_t kSurelyBefore2108 = 159992064000000000;  // 2107-12-31 00:00 UTC
    const std::uint64_t utc =
        (std::uint64_t{lastWrite.dwHighDateTime} << 32) | lastWrite.dwLowDateTime;
    if (utc >= kSurelyAfter1980 && utc < kSurelyBefore2108) return true;
    FILETIME local;
    SYSTEMTIME st;
    if (!FileTimeToLocalFileTime(&lastWrite, &local)) return false;
    if (!FileTimeToSystemTime(&local, &st)) return false;
    return st.wYear >= 1980 && st.wYear <= 2107;
}

bool IsFileWithDosTime(DWORD attributes, const FILETIME& lastWrite) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsDosTime(lastWrite);
}

}  // namespace

bool DiskFileProbe::ExistsBySearch(const std::u16string& location) {
    if (!FitsAnsiCall(WideText(location))) return false;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(WideText(location), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return IsFileWithDosTime(found.dwFileAttributes, found.ftLastWriteTime);
}

bool DiskFileProbe::ExistsByAttributes(const std::u16string& location) {
    if (!FitsAnsiCall(WideText(location))) return false;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(WideText(location), GetFileExInfoStandard, &data)) return false;
    return IsFileWithDosTime(data.dwFileAttributes, data.ftLastWriteTime);
}

bool DiskFileProbe::NeedsSearch(const std::u16string& location) {
    // The system sees the location only up to its first NUL.
    const std::u16string_view path(location.c_str());
    // Wildcards, the DOS ones included, mean nothing to the attribute query.
    if (HasPatternCharacter(path)) return true;
    // A trailing dot or space is dropped from a path but may take part in a search pattern.
    return !path.empty() && (path.back() == u'.' || path.back() == u' ');
}

bool DiskFileProbe::Exists(const std::u16string& location) {
    return NeedsSearch(location) ? ExistsBySearch(location) : ExistsByAttributes(location);
}

bool DiskFileProbe::FolderMissing(const std::u16string& folder) {
    if (!FitsAnsiCall(WideText(folder))) return false;  // not sure
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(WideText(folder), GetFileExInfoStandard, &data)) return false;
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return true;
        default:
            return false;  // denied, busy, too long: not sure
    }
}

bool DiskFileProbe::OnNetwork(const std::u16string& path) {
    const std::u16string_view seen(path.c_str());
    switch (KindOf(seen)) {
        case PathKind::Network:
            return true;
        case PathKind::Device:
            return false;
        case PathKind::Local:
            break;
    }
    // A drive's root, also behind "\\?\".
    const std::u16string_view drive = seen.substr(StartsWithTwoSeparators(seen) ? 4 : 0);
    if (drive.size() < 2 || drive[1] != u':') return false;
    const wchar_t root[] = {static_cast<wchar_t>(drive[0]), L':', L'\\', L'\0'};
    return GetDriveTypeW(root) == DRIVE_REMOTE;
}

// ---- Type icons --------------------------------------------------------------------------

namespace {

// The program's generic document icon, for a type the shell has no icon for (the system's
// application icon where the module has none). An owned handle.
HICON GenericDocumentIcon(HINSTANCE instance, int documentIconId) {
    if (auto* icon = static_cast<HICON>(
            LoadImageA(instance, MAKEINTRESOURCEA(documentIconId), IMAGE_ICON, 16, 16, 0))) {
        return icon;
    }
    return CopyIcon(LoadIconA(nullptr, IDI_APPLICATION));
}

}  // namespace

void ShellTypeIcons::AppendIconFor(const std::u16string& location, std::uint16_t& iconIndex) {
    HICON icon = nullptr;
    // A location that does not fit the shell's path buffer is not cut short (that would name
    // another file); its type gets the generic icon. The system sees it up to its first NUL.
    const std::size_t length = std::u16string_view(location.c_str()).size();
    if (length < MAX_PATH) {
        wchar_t path[MAX_PATH];
        std::memcpy(path, location.c_str(), (length + 1) * sizeof(wchar_t));
        WORD index = iconIndex;
        icon = ExtractAssociatedIconW(instance_, path, &index);
        iconIndex = index;
    }
    // The list keeps its own copy of the image; the icon itself is not needed afterwards.
    const OwnedIcon typeIcon(icon ? icon : GenericDocumentIcon(instance_, documentIconId_));
    const int count = ImageList_GetImageCount(images_);
    const int fixed = std::clamp(fixedAfter_, 0, count);
    if (fixed == 0) {
        AppendImage(images_, typeIcon.get(), instance_, documentIconId_);
        return;
    }
    // The program's own pictures at the end each move one place on, and the type's image takes
    // the first one's place. Every image is written whole by the list's own add and replace,
    // which also record whether it has an alpha channel: swapping images in place
    // (ImageList_Copy) moves their pixels without that, and under Wine a masked picture moved
    // to where an icon with alpha was is then drawn as nothing.
    std::vector<OwnedIcon> pictures;
    for (int i = count - fixed; i < count; ++i)
        pictures.emplace_back(ImageList_GetIcon(images_, i, ILD_NORMAL));
    AppendImage(images_, pictures.back().get(), instance_, documentIconId_);
    for (int k = fixed - 2; k >= 0; --k)
        ImageList_ReplaceIcon(images_, count - fixed + k + 1,
                              pictures[static_cast<std::size_t>(k)].get());
    if (ImageList_ReplaceIcon(images_, count - fixed, typeIcon.get()) < 0) {
        const OwnedIcon generic(GenericDocumentIcon(instance_, documentIconId_));
        ImageList_ReplaceIcon(images_, count - fixed, generic.get());
    }
}

int ShellTypeIcons::AppendImage(HIMAGELIST images, HICON icon, HINSTANCE instance,
                                int documentIconId) {
    int index = icon ? ImageList_AddIcon(images, icon) : -1;
    if (index < 0) {
        OwnedIcon generic(GenericDocumentIcon(instance, documentIconId));
        if (generic) index = ImageList_AddIcon(images, generic.get());
    }
    if (index < 0) {
        // Still one image more, a blank one, so that image k stays the icon of cache slot k.
        const int count = ImageList_GetImageCount(images);
        if (ImageList_SetImageCount(images, static_cast<UINT>(count + 1))) index = count;
    }
    return index;
}

// ---- The clipboard block -----------------------------------------------------------------

bool FullPathName(const char16_t* location, std::u16string& out) {
    const auto* path = reinterpret_cast<const wchar_t*>(location);
    wchar_t room[MAX_PATH + 1];
    DWORD n = GetFullPathNameW(path, MAX_PATH + 1, room, nullptr);
    if (n == 0) return false;
    if (n <= MAX_PATH) {
        out.assign(reinterpret_cast<const char16_t*>(room), n);
        return true;
    }
    // Too long for the room: n is the room it needs, its terminator included.
    std::u16string longer(n, u'\0');
    n = GetFullPathNameW(path, n, reinterpret_cast<wchar_t*>(longer.data()), nullptr);
    if (n == 0 || n >= longer.size()) return false;
    longer.resize(n);
    out = std::move(longer);
    return true;
}

HGLOBAL BuildDropBlock(std::span<const char16_t> staged) {
    const std::optional<std::size_t> size = DropBlockSize(staged.size());
    if (!size) return nullptr;
    OwnedGlobal block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, *size));
    if (!block) return nullptr;
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block.get()));
    if (!bytes) return nullptr;
    WriteDropBlock(staged, std::span<unsigned char>(bytes, *size));
    GlobalUnlock(block.get());
    return block.release();
}

}  // namespace sonvista::win
