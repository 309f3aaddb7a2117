// The input of the resolver and load targets: records separated by CR (a location never holds
// one: a CR ends its line). The first record is a flags byte and then the playlist's path; each
// later record is a flags byte and then a location. What the flags mean is each target's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/paths.h"
#include "fuzz_check.h"

namespace sonvista::fuzz {

class Records {
  public:
    Records(const std::uint8_t* data, std::size_t size)
        : rest_(reinterpret_cast<const char*>(data), size) {}
    bool Done() const { return rest_.empty(); }
    // The next record, up to the next CR.
    std::string Next() {
        const std::size_t cr = rest_.find('\r');
        const std::string_view record = rest_.substr(0, cr);
        rest_ = cr == std::string_view::npos ? std::string_view() : rest_.substr(cr + 1);
        return std::string(record);
    }

  private:
    std::string_view rest_;
};

inline unsigned FlagsOf(const std::string& record) {
    return record.empty() ? 0u : static_cast<unsigned char>(record[0]);
}

inline std::string TextOf(const std::string& record) {
    return record.empty() ? record : record.substr(1);
}

// Every question the load or a lookup asks the system must keep to what a playlist may ask.
inline void CheckAsked(std::u16string_view text, bool onNetwork) {
    Check(onNetwork || StaysOnThisMachine(text),
          "a playlist not on the network made the system reach another machine");
    Check(KindOf(text) != PathKind::Device, "the system was asked about a device");
}

}  // namespace sonvista::fuzz
