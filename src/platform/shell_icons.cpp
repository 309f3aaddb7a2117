#include "platform/shell_icons.h"

#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "core/text.h"
#include "platform/handles.h"

namespace sonvista::win {

namespace {

// The program's generic document icon, for a type the shell has no icon for (the system's
// application icon where the module has none). An owned handle.
HICON GenericDocumentIcon(HINSTANCE instance, int documentIconId) {
    if (auto* icon = static_cast<HICON>(
            LoadImageA(instance, MAKEINTRESOURCEA(documentIconId), IMAGE_ICON, 16, 16, 0))) {
        return icon;
    }
    return CopyIcon(LoadIconA(nullptr, IDI_APPLICATION));
}

}  // namespace

ShellTypeIcons::~ShellTypeIcons() {
    if (looking_.valid()) {
        const Found left = looking_.get();
        if (left.icon) DestroyIcon(left.icon);
    }
}

ShellTypeIcons::Found ShellTypeIcons::Look(HINSTANCE instance, std::u16string location,
                                           WORD index) {
    Found found{nullptr, index};
    // A location that does not fit the shell's path buffer is not cut short (that would name
    // another file); its type gets the generic icon. The system sees it up to its first NUL.
    const std::size_t length = UpToNul(location).size();
    if (length >= MAX_PATH) return found;
    wchar_t path[MAX_PATH];
    std::memcpy(path, location.c_str(), (length + 1) * sizeof(wchar_t));
    // The shell wants COM on the thread that asks it.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    found.icon = ExtractAssociatedIconW(instance, path, &found.index);
    if (SUCCEEDED(com)) CoUninitialize();
    return found;
}

bool ShellTypeIcons::AppendIconFor(const std::u16string& location, std::uint16_t& iconIndex) {
    // A file of its own drive answers within moments; the window waits that long.
    constexpr std::chrono::milliseconds kWaitAtMost{15};
    if (looking_.valid() && lookingAt_ != location) {
        // A lookup for a file no longer asked about (its load was stopped) is let go.
        const Found left = looking_.get();
        if (left.icon) DestroyIcon(left.icon);
    }
    if (!looking_.valid()) {
        lookingAt_ = location;
        looking_ = std::async(std::launch::async, Look, instance_, location, iconIndex);
    }
    if (looking_.wait_for(kWaitAtMost) != std::future_status::ready) return false;
    const Found found = looking_.get();
    iconIndex = found.index;
    Append(found.icon);
    return true;
}

void ShellTypeIcons::Append(HICON icon) {
    // The list keeps its own copy of the image; the icon itself is not needed afterwards.
    const OwnedIcon typeIcon(icon ? icon : GenericDocumentIcon(instance_, documentIconId_));
    const int count = ImageList_GetImageCount(images_);
    const int fixed = std::clamp(fixedAfter_, 0, count);
    if (fixed == 0) {
        AppendImage(images_, typeIcon.get(), instance_, documentIconId_);
        return;
    }
    // The program's own pictures at the end each move one place on, and the type's image takes
    // the first one's place. Every image is written whole by the list's own add and replace,
    // which also record whether it has an alpha channel: swapping images in place
    // (ImageList_Copy) moves their pixels without that, and under Wine a masked picture moved
    // to where an icon with alpha was is then drawn as nothing.
    std::vector<OwnedIcon> pictures;
    for (int i = count - fixed; i < count; ++i)
        pictures.emplace_back(ImageList_GetIcon(images_, i, ILD_NORMAL));
    AppendImage(images_, pictures.back().get(), instance_, documentIconId_);
    for (int k = fixed - 2; k >= 0; --k)
        ImageList_ReplaceIcon(images_, count - fixed + k + 1,
                              pictures[static_cast<std::size_t>(k)].get());
    if (ImageList_ReplaceIcon(images_, count - fixed, typeIcon.get()) < 0) {
        const OwnedIcon generic(GenericDocumentIcon(instance_, documentIconId_));
        ImageList_ReplaceIcon(images_, count - fixed, generic.get());
    }
}

int ShellTypeIcons::AppendImage(HIMAGELIST images, HICON icon, HINSTANCE instance,
                                int documentIconId) {
    int index = icon ? ImageList_AddIcon(images, icon) : -1;
    if (index < 0) {
        OwnedIcon generic(GenericDocumentIcon(instance, documentIconId));
        if (generic) index = ImageList_AddIcon(images, generic.get());
    }
    if (index < 0) {
        // Still one image more, a blank one, so that image k stays the icon of cache slot k.
        const int count = ImageList_GetImageCount(images);
        if (ImageList_SetImageCount(images, static_cast<UINT>(count + 1))) index = count;
    }
    return index;
}

}  // namespace sonvista::win
