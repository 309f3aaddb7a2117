#include "platform/win32_playlist.h"

#include <shellapi.h>

#include <cstring>
#include <limits>

namespace sonvista::win {

// ---- The playlist file -------------------------------------------------------------------

PlaylistFile PlaylistFile::Open(const std::string& path) {
    OwnedFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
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

bool DiskFileProbe::ExistsBySearch(const std::string& location) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(location.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return IsFileWithDosTime(found.dwFileAttributes, found.ftLastWriteTime);
}

bool DiskFileProbe::ExistsByAttributes(const std::string& location) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(location.c_str(), GetFileExInfoStandard, &data)) return false;
    return IsFileWithDosTime(data.dwFileAttributes, data.ftLastWriteTime);
}

bool DiskFileProbe::NeedsSearch(const std::string& location) {
    // The system sees the location only up to its first NUL.
    const std::string_view path(location.c_str());
    // Wildcards, the DOS ones included, mean nothing to the attribute query.
    if (path.find_first_of("*?<>\"") != std::string_view::npos) return true;
    // A trailing dot or space is dropped from a path but may take part in a search pattern.
    return !path.empty() && (path.back() == '.' || path.back() == ' ');
}

bool DiskFileProbe::Exists(const std::string& location) {
    return NeedsSearch(location) ? ExistsBySearch(location) : ExistsByAttributes(location);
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

void ShellTypeIcons::AppendIconFor(const std::string& location, std::uint16_t& iconIndex) {
    HICON icon = nullptr;
    // A location that does not fit the shell's path buffer is not cut short (that would name
    // another file); its type gets the generic icon.
    const std::size_t length = std::strlen(location.c_str());
    if (length < MAX_PATH) {
        char path[MAX_PATH];
        std::memcpy(path, location.c_str(), length + 1);
        WORD index = iconIndex;
        icon = ExtractAssociatedIconA(instance_, path, &index);
        iconIndex = index;
    }
    if (!icon) icon = GenericDocumentIcon(instance_, documentIconId_);
    typeIcon_.reset(icon);
    AppendImage(images_, typeIcon_.get(), instance_, documentIconId_);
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

UnitTable AnsiUnitTable() {
    UnitTable units{};
    for (int b = 0; b < 256; ++b) {
        const char text[2] = {static_cast<char>(b), '\0'};
        // With its terminator the byte needs two units and the room holds one: the call
        // reports the room too small but leaves the byte's unit in it. A lead byte of a
        // double-byte code page has no unit of its own; the room then holds the code page's
        // default character, or the '?' put there first, never a 0 that would end a path.
        WCHAR unit = L'?';
        MultiByteToWideChar(CP_ACP, 0, text, -1, &unit, 1);
        units[static_cast<std::size_t>(b)] = static_cast<std::uint16_t>(unit);
    }
    return units;
}

HGLOBAL BuildDropBlock(std::span<const unsigned char> staged) {
    const std::optional<std::size_t> size = DropBlockSize(staged.size());
    if (!size) return nullptr;
    OwnedGlobal block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, *size));
    if (!block) return nullptr;
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block.get()));
    if (!bytes) return nullptr;
    WriteDropBlock(staged, AnsiUnitTable(), std::span<unsigned char>(bytes, *size));
    GlobalUnlock(block.get());
    return block.release();
}

}  // namespace sonvista::win
