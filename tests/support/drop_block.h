// The CF_HDROP block a copy must give, written out by hand: the 20-byte header (pFiles 20,
// pt 0,0, fNC 0, fWide 1), each UTF-16 unit low byte first, then five zero bytes. Shared by
// the unit, Win32 and end-to-end tests, and the drop block's fuzzing.
#pragma once

#include <string>
#include <vector>

#include "support/latin1.h"

namespace sonvista::support {

inline std::vector<unsigned char> ExpectedDropBlock(const std::u16string& units) {
    std::vector<unsigned char> bytes = {20, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0,  0, 0, 0, 0, 0, 1, 0, 0, 0};
    const std::string text = Utf16Bytes(units);
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.insert(bytes.end(), 5, 0);
    return bytes;
}

}  // namespace sonvista::support
