// Texts between the tests' bytes and the UTF-16 the program hands the system. The tests read
// ANSI text as Latin-1 (each byte the character of the same number), as the store does until
// the platform gives it the system's code page; so a location written as bytes and one read
// back through Narrow compare as bytes.
#pragma once

#include <string>
#include <string_view>

namespace sonvista::support {

inline std::u16string Widen(std::string_view bytes) {
    std::u16string out;
    for (const char c : bytes)
        out += static_cast<char16_t>(static_cast<unsigned char>(c));
    return out;
}

// A unit past Latin-1 becomes '?'.
inline std::string Narrow(std::u16string_view text) {
    std::string out;
    for (const char16_t u : text)
        out += u < 0x100 ? static_cast<char>(u) : '?';
    return out;
}

}  // namespace sonvista::support
