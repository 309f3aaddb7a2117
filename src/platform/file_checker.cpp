#include "platform/file_checker.h"

#include <cstdint>

#include "platform/handles.h"
#include "platform/wide.h"

namespace sonvista::win {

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

bool DiskFileChecker::ExistsBySearch(const std::u16string& location) {
    if (!FitsAnsiCall(WideText(location))) return false;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(WideText(location), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return IsFileWithDosTime(found.dwFileAttributes, found.ftLastWriteTime);
}

bool DiskFileChecker::ExistsByAttributes(const std::u16string& location) {
    if (!FitsAnsiCall(WideText(location))) return false;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(WideText(location), GetFileExInfoStandard, &data)) return false;
    return IsFileWithDosTime(data.dwFileAttributes, data.ftLastWriteTime);
}

bool DiskFileChecker::NeedsSearch(const std::u16string& location) {
    // The system sees the location only up to its first NUL.
    const std::u16string_view path = UpToNul(location);
    // Wildcards, the DOS ones included, mean nothing to the attribute query.
    if (HasPatternCharacter(path)) return true;
    // A trailing dot or space is dropped from a path but may take part in a search pattern.
    return !path.empty() && (path.back() == u'.' || path.back() == u' ');
}

bool DiskFileChecker::Exists(const std::u16string& location) {
    return NeedsSearch(location) ? ExistsBySearch(location) : ExistsByAttributes(location);
}

bool DiskFileChecker::FolderMissing(const std::u16string& folder) {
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

std::unique_ptr<FolderListing> DiskFileChecker::ListFolder(const std::u16string& folder,
                                                         std::size_t room, bool& tooMany) {
    tooMany = false;
    if (!ListsFolders) return nullptr;
    std::wstring pattern(WideText(folder));
    pattern += L'*';
    if (!FitsAnsiCall(pattern.c_str())) return nullptr;
    WIN32_FIND_DATAW found;
    const HANDLE search =
        FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                         FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) return nullptr;
    const OwnedFind owned(search);
    auto listing = std::make_unique<FolderListing>(MAX_PATH);
    do {
        if (listing->Size() == room) {
            tooMany = true;
            return nullptr;
        }
        listing->Add(std::u16string(reinterpret_cast<const char16_t*>(found.cFileName)),
                     IsFileWithDosTime(found.dwFileAttributes, found.ftLastWriteTime));
    } while (FindNextFileW(search, &found));
    // A listing cut short by an error is no listing.
    if (GetLastError() != ERROR_NO_MORE_FILES) return nullptr;
    return listing;
}

bool DiskFileChecker::OnNetwork(const std::u16string& path) {
    const std::u16string_view seen = UpToNul(path);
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

double ThreadCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0.0;
    auto seconds = [](FILETIME time) {
        const std::uint64_t ticks = (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
        return static_cast<double>(ticks) / 1e7;  // 100 ns units
    };
    return seconds(kernel) + seconds(user);
}

}  // namespace sonvista::win
