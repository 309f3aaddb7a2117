#include "platform/folder_walk.h"

#include <windows.h>

#include "platform/handles.h"
#include "platform/wide.h"

namespace sonvista::win {

std::u16string DiskFolderWalker::PatternOf(const std::u16string& folder) {
    std::u16string pattern;
    // The pattern and its NUL must fit in MAX_PATH units for the plain form.
    if (folder.size() + 1 >= MAX_PATH && !folder.starts_with(u"\\\\?\\")) {
        if (folder.starts_with(u"\\\\"))
            pattern.assign(u"\\\\?\\UNC\\").append(folder, 2);
        else
            pattern.assign(u"\\\\?\\").append(folder);
    } else {
        pattern = folder;
    }
    pattern += u'*';
    return pattern;
}

bool DiskFolderWalker::ListFolder(const std::u16string& folder, const Entry& entry,
                                  std::stop_token stop) {
    const std::u16string pattern = PatternOf(folder);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(WideText(pattern), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        // A drive's root holds no "." or "..": an empty one has no first entry at all.
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    const OwnedFind owned(search);
    unsigned sinceStop = 0;
    do {
        const wchar_t* name = found.cFileName;
        if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0')))
            continue;
        if (++sinceStop == 256) {
            if (stop.stop_requested()) return false;
            sinceStop = 0;
        }
        entry(reinterpret_cast<const char16_t*>(name),
              (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
              (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0);
    } while (FindNextFileW(search, &found));
    // A listing cut short by an error is no listing.
    return GetLastError() == ERROR_NO_MORE_FILES;
}

}  // namespace sonvista::win
