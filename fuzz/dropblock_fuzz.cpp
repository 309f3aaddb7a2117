// Any staged UTF-16 units (locations, each followed by a zero unit) give a block of exactly
// 2T + 25 bytes: the fixed header, the units in order, low byte first, then five zero bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/dropfiles.h"
#include "fuzz_check.h"
#include "support/drop_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sonvista;
    using fuzz::Check;

    // Two input bytes make a unit, low byte first; an odd last byte is its own unit.
    std::u16string staged;
    for (std::size_t i = 0; i < size; i += 2)
        staged += static_cast<char16_t>(data[i] | (i + 1 < size ? data[i + 1] << 8 : 0));

    const auto blockSize = DropBlockSize(staged.size());
    Check(blockSize.has_value() && *blockSize == 2 * staged.size() + 25,
          "block is not 2T + 25 bytes");

    // Unwritten bytes would show as 0xCC.
    std::vector<unsigned char> block(*blockSize, 0xCC);
    WriteDropBlock(staged, block);

    Check(block == support::ExpectedDropBlock(staged),
          "the block is not the header, the units low byte first and five zero bytes");
    return 0;
}
