// The file types met in a session and the image of each: the type-icon cache. Portable: the
// shell's icons come in through TypeIcons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sonvista {

// Appends the icon of a new file type to the small image list. `iconIndex` is handed to the
// shell and keeps whatever the shell leaves in it. Exactly one image is appended per call that
// returns true. False: the shell is still looking for the icon (on a share that takes round
// trips), nothing is appended and `iconIndex` is as it was; ask again with the same location.
class TypeIcons {
  public:
    virtual ~TypeIcons() = default;
    virtual bool AppendIconFor(const std::u16string& location, std::uint16_t& iconIndex) = 0;
};

// The image of a row that is not asked about: a stream, a device, or another machine's path in
// a playlist that did not come from the network. The list shows a picture of its own for it,
// after the type icons.
inline constexpr int kNotAskedImage = -1;
// The image of a row whose answer is not in yet, or that waits for the answers of earlier rows
// to learn its type's image; after a cancelled load, of a row that was never checked. A picture
// of its own too, after the one above.
inline constexpr int kCheckingImage = -2;
// What TypeIconCache::IndexOf gives while a new type's icon is still being looked for.
inline constexpr int kIconPending = -3;

// The file types met so far. Slot k (k >= 1) holds the extension whose icon is image k of
// the small image list; image 0 is the placeholder for missing files. Never emptied. The
// extensions are decoded text, compared exactly (case matters).
class TypeIconCache {
  public:
    // The image index of an existing file's `extension` (its location as read, without a
    // drive put in front): its slot, cached on first use with the icon of `location`, the text
    // the shell is given; kIconPending while that icon is looked for (ask again).
    int IndexOf(std::u16string_view extension, const std::u16string& location, TypeIcons& icons);

    // Extension of a location: what follows the last '.', or the whole location without one.
    static std::u16string_view ExtensionOf(std::u16string_view location);

    int ExtCount() const { return static_cast<int>(ExtCache.size()) - 1; }
    const std::u16string& Slot(int k) const { return ExtCache[static_cast<std::size_t>(k)]; }
    std::uint16_t TypeIconIndex = 0;

  private:
    std::vector<std::u16string> ExtCache{std::u16string()};  // slot 0 is never used
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view s) const noexcept {
            return std::hash<std::u16string_view>{}(s);
        }
    };
    std::unordered_map<std::u16string, int, Hash, std::equal_to<>> SlotOf;
};

}  // namespace sonvista
