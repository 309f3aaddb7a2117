// The shell's icon of each new file type, for the small image list.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <string>

#include "core/type_icons.h"

namespace sonvista::win {

// The shell's icon for each new type, appended to the small image list (which it borrows).
// Where the shell gives no icon, or the location does not fit its MAX_PATH buffer, the type gets
// the program's generic document icon (icon resource `documentIconId` of `instance`), so every call
// adds exactly one image. The list's last `fixedAfter` images are pictures of the program's own
// that stay after the type icons: each new type's image goes in before them.
class ShellTypeIcons final : public TypeIcons {
  public:
    ShellTypeIcons(HINSTANCE instance, HIMAGELIST images, int documentIconId,
                   int fixedAfter = 0) noexcept
        : instance_(instance),
          images_(images),
          documentIconId_(documentIconId),
          fixedAfter_(fixedAfter) {}
    void AppendIconFor(const std::u16string& location, std::uint16_t& iconIndex) override;

    // Appends `icon` to `images`; if the list refuses it, the generic document icon, and if
    // even that fails, a blank image: one image more in any case. Returns the list's index of
    // the new image, or -1 if none could be added.
    static int AppendImage(HIMAGELIST images, HICON icon, HINSTANCE instance, int documentIconId);

  private:
    HINSTANCE instance_;
    HIMAGELIST images_;
    int documentIconId_;
    int fixedAfter_;
};

}  // namespace sonvista::win
