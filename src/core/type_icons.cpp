#include "core/type_icons.h"

#include <utility>

#include "core/paths.h"

namespace sonvista {

std::u16string_view TypeIconCache::ExtensionOf(std::u16string_view location) {
    const std::size_t dot = location.rfind(u'.');
    return dot == std::u16string_view::npos ? location : location.substr(dot + 1);
}

int TypeIconCache::IndexOf(std::u16string_view extension, const std::u16string& location,
                           TypeIcons& icons) {
    if (auto found = SlotOf.find(extension); found != SlotOf.end()) return found->second;

    // A new type: its image goes to the end of the list, so image k stays slot k.
    icons.AppendIconFor(location, TypeIconIndex);
    ExtCache.emplace_back(extension);
    const int slot = ExtCount();
    SlotOf.emplace(ExtCache.back(), slot);
    return slot;
}

int TypeIconCache::GetIconIndex(std::u16string& location, std::u16string_view playlistPath,
                                FileProbe& probe, TypeIcons& icons) {
    const LocationForm form = FormOf(location);
    if (form == LocationForm::Stream) return kNotAskedImage;
    if (form == LocationForm::FileUri) FileUriToPath(location);
    // No drive: the playlist's first two characters go in front ("D:", or "\\" for a playlist
    // on a network path), so the location is relative to that drive's current directory.
    const bool prefixed =
        form == LocationForm::FileUri
            ? UriPathNeedsDrive(location)
            : !HasDrive(location) && !StartsWithTwoSeparators(std::u16string_view(location));
    std::size_t drive = 0;
    if (prefixed) {
        drive = UnitsOfCharacters(playlistPath, 2);
        location.insert(0, playlistPath.substr(0, drive));
    }

    const bool onNetwork = probe.OnNetwork(std::u16string(playlistPath));
    if (!MayAsk(KindOf(location), onNetwork)) return kNotAskedImage;
    if (!probe.Exists(location)) {
        if (form != LocationForm::Path ||
            !HasPercentEscape(std::u16string_view(location).substr(drive)))
            return 0;
        std::u16string decoded = location;
        PercentDecode(decoded, drive);
        if (!MayAsk(KindOf(decoded), onNetwork) || !probe.Exists(decoded)) return 0;
        location = std::move(decoded);
    }

    // The extension is the location's own, as it was before a drive went in front.
    return IndexOf(ExtensionOf(std::u16string_view(location).substr(drive)), location, icons);
}

}  // namespace sonvista
