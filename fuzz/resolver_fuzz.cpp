// Any playlist path and any locations, looked up one after another in one type-icon cache
// with a fake existence test and a fake shell. The image index is always 0 or a cached slot,
// image k is always the icon of slot k's type, and one type always gets one index.
//
// Input: records separated by CR (a location never holds one: a CR ends its line). The first
// record is the playlist's path; each later one is a flags byte and then a location. Flags bit
// 0: the file exists; bits 1 to 7: what the shell adds to the icon index it is handed.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/playlist.h"
#include "fuzz_check.h"

namespace sonvista {
namespace {

using fuzz::Check;

class Probe final : public FileProbe {
  public:
    bool Exists(const std::string& location) override {
        ++asked;
        last = location;
        return exists;
    }
    bool exists = false;
    int asked = 0;
    std::string last;
};

// The small image list: image 0 is the placeholder, each new type appends the icon of the file
// it was met with.
class ImageList final : public TypeIcons {
  public:
    void AppendIconFor(const std::string& location, std::uint16_t& iconIndex) override {
        Check(iconIndex == left, "the icon index is not what the last lookup left");
        images.push_back(location);
        iconIndex = static_cast<std::uint16_t>(iconIndex + shellAdds);
        left = iconIndex;
    }
    std::vector<std::string> images{"placeholder"};
    unsigned shellAdds = 0;
    std::uint16_t left = 0;
};

// What follows the last '.', or the whole location without one.
std::string Extension(std::string_view location) {
    for (std::size_t i = location.size(); i-- > 0;)
        if (location[i] == '.') return std::string(location.substr(i + 1));
    return std::string(location);
}

}  // namespace
}  // namespace sonvista

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sonvista;
    using fuzz::Check;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto next = [&input] {
        const std::size_t cr = input.find('\r');
        const std::string_view record = input.substr(0, cr);
        input = cr == std::string_view::npos ? std::string_view() : input.substr(cr + 1);
        return std::string(record);
    };
    const std::string playlistPath = next();
    // The playlist's first two characters (a path shorter than that gives what it has; the
    // open dialog never returns one).
    const std::string drive = playlistPath.substr(0, 2);

    TypeIconCache cache;
    Probe probe;
    ImageList images;
    std::map<std::string, int> slotOf;  // every type met in an existing file, and its index
    std::vector<std::string> typeOf{""};
    while (!input.empty()) {
        const std::string record = next();
        const auto flags = record.empty() ? 0u : static_cast<unsigned char>(record[0]);
        const std::string given = record.empty() ? record : record.substr(1);
        probe.exists = (flags & 1) != 0;
        images.shellAdds = flags >> 1;
        probe.asked = 0;
        const int count = cache.ExtCount();

        std::string location = given;
        const int image = cache.GetIconIndex(location, playlistPath, probe, images);

        const bool hasDrive = given.size() >= 2 && given[1] == ':';
        Check(location == (hasDrive ? given : drive + given), "drive not completed as it should");
        Check(probe.asked == 1 && probe.last == location,
              "existence not tested once, for the completed location");
        Check(image >= 0 && image <= cache.ExtCount(), "image index is no cached slot");
        Check(images.images.size() == static_cast<std::size_t>(cache.ExtCount()) + 1,
              "image list does not hold one image per slot");
        if (!probe.exists) {
            Check(image == 0 && cache.ExtCount() == count, "a missing file is cached");
            continue;
        }
        const std::string type = Extension(given);
        const auto known = slotOf.find(type);
        if (known != slotOf.end()) {
            Check(image == known->second, "one type, two image indexes");
            Check(cache.ExtCount() == count, "a known type is cached again");
        } else {
            Check(image == count + 1 && cache.ExtCount() == count + 1, "new type not appended");
            Check(images.images.back() == location, "new image not from the file just met");
            slotOf.emplace(type, image);
            typeOf.push_back(type);
        }
    }
    // Slot k holds the type of image k.
    for (int k = 1; k <= cache.ExtCount(); ++k)
        Check(cache.Slot(k) == typeOf[static_cast<std::size_t>(k)], "slot k is not image k's type");
    Check(cache.TypeIconIndex == images.left, "the icon index the shell left is not kept");
    return 0;
}
