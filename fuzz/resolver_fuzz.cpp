// Any playlist path and any locations, looked up one after another in one type-icon cache
// with a fake existence test and a fake shell. The image index is always 0 or a cached slot,
// image k is always the icon of slot k's type, and one type always gets one index.
//
// Then the same locations as the lines of a playlist, through the whole load: its existence
// tests answered in an order drawn from the input, folders reported missing where no file in
// them exists. The rows, their images and the shell's calls must be those of the lookups one
// after another, with the texts decoded in the encoding the load chose. (A playlist that
// starts with a byte-order mark is the text target's business.)
//
// The lookups one after another read the bytes as Latin-1, one character each, as the store
// reads ANSI text until it is given the system's code page.
//
// Input: records separated by CR (a location never holds one: a CR ends its line). The first
// record is the playlist's path; each later one is a flags byte and then a location. Flags bit
// 0: the file exists; bits 1 to 7: what the shell adds to the icon index it is handed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/playlist.h"
#include "core/playlist_text.h"
#include "core/store.h"
#include "fuzz_check.h"
#include "support/latin1.h"
#include "support/literal_playlist.h"
#include "support/memory_source.h"

namespace sonvista {
namespace {

using fuzz::Check;
using support::Narrow;
using support::Widen;

class Probe final : public FileProbe {
  public:
    bool Exists(const std::u16string& location) override {
        ++asked;
        last = Narrow(location);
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
    void AppendIconFor(const std::u16string& location, std::uint16_t& iconIndex) override {
        Check(iconIndex == left, "the icon index is not what the last lookup left");
        images.push_back(Narrow(location));
        iconIndex = static_cast<std::uint16_t>(iconIndex + shellAdds);
        left = iconIndex;
    }
    std::vector<std::string> images{"placeholder"};
    unsigned shellAdds = 0;
    std::uint16_t left = 0;
};

// A file system of the locations given: a file exists when its first record said so. A folder
// is reported missing when no existing file is in it, and the input's hash says so.
class Files final : public FileProbe {
  public:
    bool Exists(const std::u16string& location) override {
        const auto found = exists.find(location);
        return found != exists.end() && found->second;
    }
    bool FolderMissing(const std::u16string& folder) override {
        Check(!folder.empty() && FolderOf(folder) == folder, "asked about no folder");
        return (std::hash<std::u16string>{}(folder) ^ salt) % 3 != 0 && !full.count(folder);
    }
    std::map<std::u16string, bool> exists;
    std::set<std::u16string> full;  // the folders of existing files
    std::size_t salt = 0;
};

// The shell: each new type's file and the index it was handed are noted, and it adds 3.
class Shell final : public TypeIcons {
  public:
    void AppendIconFor(const std::u16string& location, std::uint16_t& iconIndex) override {
        calls.push_back({location, iconIndex});
        iconIndex = static_cast<std::uint16_t>(iconIndex + 3);
    }
    std::vector<std::pair<std::u16string, std::uint16_t>> calls;
};

// Tests the rows in an order drawn from `seed`: some as soon as they are published, as one
// batch (every third publish), the rest one by one once all are, in a rotation, every other
// row first, reversed or not, so answers come far from file order.
class Shuffled final : public ProbeRunner {
  public:
    explicit Shuffled(std::size_t seed) : seed_(seed) {}
    void Run(const std::function<void(RowFeed&)>& produce, const Test& test) override {
        struct Recorded final : RowFeed {
            Recorded(std::size_t s, const Test& t) : seed(s), test(t) {}
            void Publish(std::size_t c) override {
                Check(c >= count, "a published count went down");
                if (++publishes % 3 == seed % 3 && c > count) Test(count, c);
                count = c;
            }
            void Test(std::size_t first, std::size_t last) {
                if (done.size() < last) done.resize(last);
                for (std::size_t row = first; row < last; ++row) {
                    Check(!done[row], "a row tested twice");
                    done[row] = true;
                }
                test(first, last);
            }
            std::size_t seed;
            const ProbeRunner::Test& test;
            std::size_t count = 0, publishes = 0;
            std::vector<bool> done;
        } feed(seed_, test);
        produce(feed);
        const std::size_t count = feed.count;
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < count; ++i)
            order.push_back((i + seed_) % count);
        std::stable_partition(order.begin(), order.end(),
                              [&](std::size_t row) { return row % 2 == (seed_ >> 8) % 2; });
        if (seed_ & 1) std::reverse(order.begin(), order.end());
        feed.done.resize(count);
        for (const std::size_t row : order)
            if (!feed.done[row]) feed.Test(row, row + 1);
    }

  private:
    std::size_t seed_;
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

        std::u16string wide = Widen(given);
        const int image = cache.GetIconIndex(wide, Widen(playlistPath), probe, images);
        const std::string location = Narrow(wide);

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
        Check(Narrow(cache.Slot(k)) == typeOf[static_cast<std::size_t>(k)],
              "slot k is not image k's type");
    Check(cache.TypeIconIndex == images.left, "the icon index the shell left is not kept");

    // The whole load over the same locations, one per line, in the encoding the file's text
    // gets.
    input = std::string_view(reinterpret_cast<const char*>(data), size);
    next();
    std::string playlist;
    std::vector<std::string> records;
    while (!input.empty()) {
        records.push_back(next());
        playlist += (records.back().empty() ? records.back() : records.back().substr(1)) + "\r\n";
    }
    support::MemorySource text(playlist);
    PlaylistText encoding(text, NamesUtf8Playlist(std::string_view(playlistPath)));
    unsigned char first = 0;
    encoding.Read(&first, 1);
    if (encoding.ByteOrderMark() != PlaylistText::Mark::None) return 0;
    while (encoding.Read(&first, 1) != 0) {
    }
    auto decode = [&](const std::string& bytes) {
        std::u16string out;
        if (encoding.Encoding() == TextEncoding::Utf8) {
            DecodeUtf8(bytes, out);
        } else {
            out = Widen(bytes);
        }
        return out;
    };

    Files files;
    for (const std::string& record : records) {
        const auto flags = record.empty() ? 0u : static_cast<unsigned char>(record[0]);
        std::u16string location = decode(record.empty() ? record : record.substr(1));
        if (!HasDrive(location)) location.insert(0, Widen(drive));
        const bool exists = (flags & 1) != 0;
        files.exists.emplace(location, exists);
        if (exists && files.exists[location]) files.full.insert(std::u16string(FolderOf(location)));
    }
    files.salt =
        std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(data), size));

    support::Literal literal;
    literal.bytes = playlist;
    literal.drive.clear();
    literal.Run();
    TypeIconCache oneByOne;
    Shell shellOneByOne;
    std::vector<int> expectedImages;
    std::vector<std::u16string> expectedLocations;
    for (const support::Row& row : literal.rows) {
        std::u16string location = decode(row.location);
        expectedImages.push_back(
            oneByOne.GetIconIndex(location, Widen(playlistPath), files, shellOneByOne));
        expectedLocations.push_back(location);
    }

    TypeIconCache piped;
    Shell shellPiped;
    PlaylistState state;
    PlaylistStore store;
    Shuffled runner(files.salt);
    support::MemorySource source(playlist);
    Check(LoadPlaylist(source, Widen(playlistPath), state, piped, store, files, shellPiped,
                       runner) == LoadResult::Done,
          "the load stopped");
    Check(store.Encoding() == encoding.Encoding(), "another encoding");
    Check(store.Count() == literal.rows.size(), "another number of rows");
    std::u16string location;
    for (std::size_t i = 0; i < store.Count() && i < literal.rows.size(); ++i) {
        store.LocationText(i, location);
        Check(store.Name(i) == literal.rows[i].name, "a row's name differs");
        Check(location == expectedLocations[i], "a row's location differs");
        Check(store.Image(i) == expectedImages[i], "a row's image differs");
    }
    Check(shellPiped.calls == shellOneByOne.calls, "the shell was asked otherwise");
    Check(piped.TypeIconIndex == oneByOne.TypeIconIndex, "another icon index left");
    return 0;
}
