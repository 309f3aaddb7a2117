#include "core/type_icons.h"

namespace sonvista {

std::u16string_view TypeIconCache::ExtensionOf(std::u16string_view location) {
    const std::size_t dot = location.rfind(u'.');
    return dot == std::u16string_view::npos ? location : location.substr(dot + 1);
}

int TypeIconCache::IndexOf(std::u16string_view extension, const std::u16string& location,
                           TypeIcons& icons) {
    if (auto found = SlotOf.find(extension); found != SlotOf.end()) return found->second;

    // A new type: its image goes to the end of the list, so image k stays slot k.
    if (!icons.AppendIconFor(location, TypeIconIndex)) return kIconPending;
    ExtCache.emplace_back(extension);
    const int slot = ExtCount();
    SlotOf.emplace(ExtCache.back(), slot);
    return slot;
}

}  // namespace sonvista
