// The CF_HDROP block a copy must give, written out by hand: the 20-byte header (pFiles 20,
// pt 0,0, fNC 0, fWide 1), each UTF-16 unit low byte first, then five zero bytes. Shared by
// the unit, Win32 and end-to-end tests.
#pragma once

#include <string>
#include <vector>

namespace sonvista::support {

inline std::vector<unsigned char> ExpectedDropBlock(const std::u16string& units) {
    std::vector<unsigned char> bytes = {20, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0,  0, 0, 0, 0, 0, 1, 0, 0, 0};
    for (const char16_t u : units) {
        bytes.push_back(static_cast<unsigned char>(u & 0xFF));
        bytes.push_back(static_cast<unsigned char>(u >> 8));
    }
    bytes.insert(bytes.end(), 5, 0);
    return bytes;
}

}  // namespace sonvista::support
