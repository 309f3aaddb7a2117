// Menus built from tables: the main menu, the popup menus, and the keys that send commands.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <span>
#include <type_traits>

#include "platform/handles.h"

namespace sonvista::ui {

// One entry of a menu table. In a main menu, a Popup entry starts a menu of the bar and the
// entries after it, up to the next Popup entry, are its items; a popup menu's table has items
// only. An item sends its Id as a command; its caption may name its key after a tab
// ("&Copy\tCtrl+C"). A caption of "-" is a separator.
struct TMenuItemDef {
    const char* Caption;
    UINT Id;
    bool Popup;
};

class TMainMenu {
  public:
    void Create(std::span<const TMenuItemDef> items);
    HMENU Handle() const noexcept { return menu_.get(); }
    // The window the menu was given to destroys it with itself.
    void Attached() noexcept { menu_.release(); }

  private:
    win::OwnedMenu menu_;
};

// A menu shown where it is asked for, as a context menu is.
class TPopupMenu {
  public:
    void Create(std::span<const TMenuItemDef> items);
    HMENU Handle() const noexcept { return menu_.get(); }
    // The item shown in bold: what a double-click does.
    void SetDefault(UINT id);
    // Shows the menu at `at` (screen coordinates) for `owner`, which is sent WM_INITMENUPOPUP
    // first; returns the id of the item chosen, 0 when none was.
    UINT Track(HWND owner, POINT at) const;

  private:
    win::OwnedMenu menu_;
};

// Enables or greys each item of `menu` (not its submenus) by `enabled(id)`: what a window does
// on WM_INITMENUPOPUP.
void EnableMenuItems(HMENU menu, const std::function<bool(UINT id)>& enabled);

// One key of an accelerator table: FVIRTKEY and FCONTROL, FSHIFT, FALT as ACCEL has them.
struct TAcceleratorDef {
    BYTE Flags;
    WORD Key;
    WORD Id;
};

// The keys that send commands to a window, whichever of its controls has the focus; the
// application's message loop translates them.
class TAccelerators {
  public:
    void Create(std::span<const TAcceleratorDef> keys);
    HACCEL Handle() const noexcept { return table_.get(); }

  private:
    struct Free {
        void operator()(HACCEL h) const noexcept { DestroyAcceleratorTable(h); }
    };
    std::unique_ptr<std::remove_pointer_t<HACCEL>, Free> table_;
};

}  // namespace sonvista::ui
