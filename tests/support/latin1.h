// Texts between the tests' bytes and the UTF-16 the program hands the system. The tests read
// ANSI text as Latin-1 (each byte the character of the same number), as the store does until
// the platform gives it the system's code page; so a location written as bytes and one read
// back through Narrow compare as bytes. Shared by the unit tests, the fuzz targets and the
// benchmarks (which widen their ASCII paths into the system's wchar_t the same way).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sonvista::support {

template <class Char = char16_t>
std::basic_string<Char> Widen(std::string_view bytes) {
    std::basic_string<Char> out;
    for (const char c : bytes)
        out += static_cast<Char>(static_cast<unsigned char>(c));
    return out;
}

// A unit past Latin-1 becomes '?'.
inline std::string Narrow(std::u16string_view text) {
    std::string out;
    for (const char16_t u : text)
        out += u < 0x100 ? static_cast<char>(u) : '?';
    return out;
}

// The bytes of UTF-16 units as a file or a block of memory holds them: each unit low byte
// first, or high byte first.
enum class ByteOrder { LowFirst, HighFirst };
inline std::string Utf16Bytes(std::u16string_view units, ByteOrder order = ByteOrder::LowFirst) {
    std::string out;
    for (const char16_t u : units) {
        const char low = static_cast<char>(u & 0xFF);
        const char high = static_cast<char>(u >> 8);
        out += order == ByteOrder::LowFirst ? std::string{low, high} : std::string{high, low};
    }
    return out;
}

}  // namespace sonvista::support
