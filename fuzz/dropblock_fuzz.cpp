// Any staged bytes (locations, each followed by a NUL) give a block of exactly 2T + 25 bytes:
// the fixed header, one UTF-16 unit per staged byte in order, then five zero bytes.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/dropfiles.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sonvista;
    using fuzz::Check;

    // A code page whose units differ from their bytes in both halves: ASCII as it is, every
    // other byte in the Cyrillic block, and a NUL that would not convert to 0 (a NUL must end
    // its path whatever the table says).
    static const UnitTable units = [] {
        UnitTable t{};
        for (std::size_t b = 0; b < t.size(); ++b)
            t[b] = static_cast<std::uint16_t>(b < 0x80 ? b : 0x0400 + (b - 0x80));
        t[0] = 0xFFFD;
        return t;
    }();

    const std::span<const unsigned char> staged(data, size);
    const auto blockSize = DropBlockSize(size);
    Check(blockSize.has_value() && *blockSize == 2 * size + 25, "block is not 2T + 25 bytes");

    // Unwritten bytes would show as 0xCC.
    std::vector<unsigned char> block(*blockSize, 0xCC);
    WriteDropBlock(staged, units, block);

    static constexpr std::array<unsigned char, 20> kHeader = {20, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                              0,  0, 0, 0, 0, 0, 1, 0, 0, 0};
    Check(std::equal(kHeader.begin(), kHeader.end(), block.begin()), "header is not fixed");
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint16_t unit = data[i] == 0 ? 0 : units[data[i]];
        Check(block[20 + 2 * i] == (unit & 0xFF) && block[21 + 2 * i] == (unit >> 8),
              "staged byte i is not the unit at 20 + 2i, low byte first");
    }
    Check(std::all_of(block.end() - 5, block.end(), [](unsigned char b) { return b == 0; }),
          "the block does not end in five zero bytes");
    return 0;
}
