// A playlist held in memory, delivered at most `chunk` bytes a read (so that the reader's
// blocks can be made to end anywhere), which remembers how it was used. The bytes are not
// copied: they must outlive the source. Shared by the unit tests and the benchmarks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string_view>

#include "core/playlist.h"

namespace sonvista::support {

class MemorySource final : public ByteSource {
  public:
    explicit MemorySource(std::string_view bytes,
                          std::size_t chunk = std::numeric_limits<std::size_t>::max())
        : bytes_(bytes), chunk_(chunk) {}

    std::size_t Read(unsigned char* buffer, std::size_t size) override {
        if (closes > 0) readAfterClose = true;
        const std::size_t n = std::min({size, chunk_, bytes_.size() - pos_});
        if (n != 0) std::memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    void Close() override { ++closes; }

    int closes = 0;
    bool readAfterClose = false;

  private:
    std::string_view bytes_;
    std::size_t chunk_;
    std::size_t pos_ = 0;
};

}  // namespace sonvista::support
