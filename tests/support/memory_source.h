// A playlist held in memory, delivered in reads of a size the test chooses (so that the reader's
// blocks can be made to end anywhere), which remembers how it was used. The bytes are not
// copied: they must outlive the source. Shared by the unit tests, the fuzz targets and the
// benchmarks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "core/playlist.h"

namespace sonvista::support {

// Reads whose sizes are drawn from the bytes' own hash: mostly 1 to 8 bytes, now and then all
// that was asked for, so lines and line ends fall across reads everywhere and the same bytes
// always read the same way.
struct VaryingReads {};

class MemorySource final : public ByteSource {
  public:
    // At most `chunk` bytes a read.
    explicit MemorySource(std::string_view bytes,
                          std::size_t chunk = std::numeric_limits<std::size_t>::max())
        : bytes_(bytes), chunk_(chunk) {}
    MemorySource(std::string_view bytes, VaryingReads) : bytes_(bytes), varying_(true) {
        for (const char ch : bytes)
            state_ = (state_ ^ static_cast<unsigned char>(ch)) * 0x100000001B3u;
    }

    std::size_t Read(unsigned char* buffer, std::size_t size) override {
        if (closes > 0) readAfterClose = true;
        if (ended_) readAfterEnd = true;
        if (size == 0) askedForNothing = true;
        std::size_t chunk = chunk_;
        if (varying_) {
            const std::uint64_t r = Next();
            chunk = r % 8 == 0 ? size : 1 + (r >> 3) % 8;
        }
        const std::size_t n = std::min({size, chunk, bytes_.size() - pos_});
        if (n != 0) std::memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        ended_ = n == 0;
        return n;
    }
    void Close() override { ++closes; }

    int closes = 0;
    bool readAfterClose = false;
    bool readAfterEnd = false;     // read again after a read that delivered nothing
    bool askedForNothing = false;  // a read of 0 bytes

  private:
    std::uint64_t Next() {  // splitmix64
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }

    std::string_view bytes_;
    std::size_t chunk_ = std::numeric_limits<std::size_t>::max();
    bool varying_ = false;
    std::uint64_t state_ = 0xCBF29CE484222325u;  // FNV-1a of the bytes, for varying reads
    std::size_t pos_ = 0;
    bool ended_ = false;
};

}  // namespace sonvista::support
