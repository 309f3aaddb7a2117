// Texts as the system's wide calls take them.
#pragma once

#include <windows.h>

#include <cwchar>
#include <string>

namespace sonvista::win {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the system's wide characters are UTF-16");

// A UTF-16 text as the system's wide calls take it.
inline const wchar_t* WideText(const std::u16string& text) noexcept {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// The ANSI calls made a path UTF-16 in a buffer of MAX_PATH + 1 units, so they took no path
// longer than MAX_PATH; the wide calls may take longer ones (Wine's do), which are refused
// here as they always were. The system sees a path up to its first NUL.
inline bool FitsAnsiCall(const wchar_t* path) {
    return std::wcslen(path) <= MAX_PATH;
}

}  // namespace sonvista::win
