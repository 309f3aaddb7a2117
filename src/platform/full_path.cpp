#include "platform/full_path.h"

#include <utility>

namespace sonvista::win {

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

std::wstring FullPathOf(const std::wstring& path, std::size_t& folderLength) {
    folderLength = 0;
    std::u16string full;
    if (!FullPathName(reinterpret_cast<const char16_t*>(path.c_str()), full)) return path;
    // A path that ends in a backslash names a folder and has no file part.
    const std::size_t slash = full.find_last_of(u'\\');
    if (slash != std::u16string::npos && slash + 1 < full.size()) folderLength = slash + 1;
    return std::wstring(full.begin(), full.end());
}

}  // namespace sonvista::win
