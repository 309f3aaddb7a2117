// The shell's icon of each new file type, for the small image list.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/type_icons.h"

namespace sonvista::win {

// The shell's icon for each new type, appended to the small image list (which it borrows).
// Where the shell gives no icon, or the location does not fit its MAX_PATH buffer, the type gets
// the program's generic document icon (icon resource `documentIconId` of `instance`), so every call
// that returns true adds exactly one image. The list's last `fixedAfter` images are pictures of
// the program's own that stay after the type icons: each new type's image goes in before them.
// The shell looks at the file on a thread of its own: a file on a share can take it many round
// trips. A call waits a little for it, then returns false until it is done. Nothing here ever
// waits longer: a lookup no longer asked about, or still under way when this goes, is let go,
// and its thread frees what it finds once the shell answers.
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
    // One file's lookup, shared by the window's thread and the lookup's own.
    struct Lookup;
    void Append(HICON icon);
    // Lets the lookup under way go: its thread frees what it finds.
    void LetGo() noexcept;

    HINSTANCE instance_;
    HIMAGELIST images_;
    int documentIconId_;
    int fixedAfter_;
    // The lookup under way, if any; the window thread's.
    std::shared_ptr<Lookup> looking_;
};

}  // namespace sonvista::win
