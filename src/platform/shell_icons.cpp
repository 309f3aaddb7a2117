#include "platform/shell_icons.h"

#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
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

// The shell's answer for one file, filled in by the lookup's thread. The icon is owned by
// whoever takes it: the window's thread once `done`, or the lookup's thread if let go first.
struct ShellTypeIcons::Lookup {
    std::u16string location;
    WORD index = 0;
    std::mutex mutex;
    std::condition_variable answered;
    // Guarded by mutex:
    bool done = false;
    bool letGo = false;
    HICON icon = nullptr;
};

namespace {

// Lookups let go whose threads still wait for the shell. Past kMostStuck, a new type gets the
// generic icon rather than one thread more for a server that does not answer.
std::atomic<int> stuckLookups{0};
constexpr int kMostStuck = 16;

}  // namespace

ShellTypeIcons::~ShellTypeIcons() {
    LetGo();
}

void ShellTypeIcons::LetGo() noexcept {
    if (!looking_) return;
    HICON left = nullptr;
    {
        const std::lock_guard lock(looking_->mutex);
        if (looking_->done) {
            left = std::exchange(looking_->icon, nullptr);
        } else {
            looking_->letGo = true;
            stuckLookups.fetch_add(1, std::memory_order_relaxed);
        }
    }
    if (left) DestroyIcon(left);
    looking_.reset();
}

bool ShellTypeIcons::AppendIconFor(const std::u16string& location, std::uint16_t& iconIndex) {
    // A file of its own drive answers within moments; the window waits that long.
    constexpr std::chrono::milliseconds kWaitAtMost{15};
    // A lookup for a file no longer asked about (its load was stopped) is let go.
    if (looking_ && looking_->location != location) LetGo();
    if (!looking_) {
        // A location that does not fit the shell's path buffer is not cut short (that would
        // name another file); its type gets the generic icon. The system sees it up to its
        // first NUL.
        const std::size_t length = UpToNul(location).size();
        if (length >= MAX_PATH || stuckLookups.load(std::memory_order_relaxed) >= kMostStuck) {
            Append(nullptr);
            return true;
        }
        auto lookup = std::make_shared<Lookup>();
        lookup->location = location;
        lookup->index = iconIndex;
        try {
            std::thread([lookup, instance = instance_] {
                wchar_t path[MAX_PATH];
                const std::size_t size = UpToNul(lookup->location).size();
                std::memcpy(path, lookup->location.c_str(), size * sizeof(wchar_t));
                path[size] = L'\0';
                WORD index = lookup->index;
                // The shell wants COM on the thread that asks it.
                const HRESULT com =
                    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
                HICON icon = ExtractAssociatedIconW(instance, path, &index);
                if (SUCCEEDED(com)) CoUninitialize();
                bool letGo = false;
                {
                    const std::lock_guard lock(lookup->mutex);
                    letGo = lookup->letGo;
                    if (!letGo) {
                        lookup->done = true;
                        lookup->index = index;
                        lookup->icon = std::exchange(icon, nullptr);
                    }
                }
                lookup->answered.notify_all();
                if (letGo) {
                    if (icon) DestroyIcon(icon);
                    stuckLookups.fetch_sub(1, std::memory_order_relaxed);
                }
            }).detach();
        } catch (const std::system_error&) {
            Append(nullptr);  // no thread to look with: the generic icon
            return true;
        }
        looking_ = std::move(lookup);
    }
    HICON icon = nullptr;
    {
        std::unique_lock lock(looking_->mutex);
        if (!looking_->answered.wait_for(lock, kWaitAtMost, [&] { return looking_->done; }))
            return false;
        iconIndex = looking_->index;
        icon = std::exchange(looking_->icon, nullptr);
    }
    looking_.reset();
    Append(icon);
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
