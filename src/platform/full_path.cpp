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

}  // namespace sonvista::win
