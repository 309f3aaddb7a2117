// The shell's icon of each new file type, for the small image list.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <future>
#include <string>

#include "core/type_icons.h"

namespace sonvista::win {

// The shell's icon for each new type, appended to the small image list (which it borrows).
// Where the shell gives no icon, or the location does not fit its MAX_PATH buffer, the type gets
// the program's generic document icon (icon resource `documentIconId` of `instance`), so every call
// that returns true adds exactly one image. The list's last `fixedAfter` images are pictures of
// the program's own that stay after the type icons: each new type's image goes in before them.
// The shell looks at the file on a thread of its own: a file on a share can take it many round
// trips. A call waits a little for it, then returns false until it is done.
class ShellTypeIcons final : public TypeIcons {
  public:
    ShellTypeIcons(HINSTANCE instance, HIMAGELIST images, int documentIconId,
                   int fixedAfter = 0) noexcept
        : instance_(instance),
          images_(images),
          documentIconId_(documentIconId),
          fixedAfter_(fixedAfter) {}
    ~ShellTypeIcons() override;
    ShellTypeIcons(const ShellTypeIcons&) = delete;
    ShellTypeIcons& operator=(const ShellTypeIcons&) = delete;
    bool AppendIconFor(const std::u16string& location, std::uint16_t& iconIndex) override;

    // Appends `icon` to `images`; if the list refuses it, the generic document icon, and if
    // even that fails, a blank image: one image more in any case. Returns the list's index of
    // the new image, or -1 if none could be added.
    static int AppendImage(HIMAGELIST images, HICON icon, HINSTANCE instance, int documentIconId);

  private:
    // The shell's answer for one file: its icon (owned; null for none) and the index it left.
    struct Found {
        HICON icon = nullptr;
        WORD index = 0;
    };
    static Found Look(HINSTANCE instance, std::u16string location, WORD index);
    void Append(HICON icon);

    HINSTANCE instance_;
    HIMAGELIST images_;
    int documentIconId_;
    int fixedAfter_;
    // The lookup under way, and the file it is for.
    std::future<Found> looking_;
    std::u16string lookingAt_;
};

}  // namespace sonvista::win
