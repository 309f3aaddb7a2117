// The main menu, built from a table.
#pragma once

#include <windows.h>

#include <span>

#include "platform/handles.h"

namespace sonvista::ui {

// One entry of a main menu table. A Popup entry starts a menu of the bar; the entries after it,
// up to the next Popup entry, are its items, each sending its Id as a command.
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

}  // namespace sonvista::ui
