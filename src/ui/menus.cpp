/*
 * Builds menu bars, popup menus and accelerator tables from flat lists of definitions. In a bar's
 * list, an item with Popup set opens a new drop-down, and the items after it fill that drop-down;
 * items before the first Popup item are dropped. A caption of "-" makes a separator.
 * EnableMenuItems walks one level of a menu and enables or greys each command item according to a
 * callback.
 */
#include "ui/menus.h"

#include <cstring>
#include <vector>

#include "ui/application.h"
#include "ui/forms.h"

namespace sonvista::ui {

namespace {

void AppendItem(HMENU menu, const TMenuItemDef& item) {
    const bool separator = std::strcmp(item.Caption, "-") == 0;
    const BOOL added = separator
                           ? AppendMenuW(menu, MF_SEPARATOR, 0, nullptr)
                           : AppendMenuW(menu, MF_STRING, item.Id, WideOf(item.Caption).c_str());
    if (!added) throw Exception("Error creating menu");
}

}  // namespace

void TMainMenu::Create(std::span<const TMenuItemDef> items) {
    win::OwnedMenu bar(CreateMenu());
    if (!bar) throw Exception("Error creating menu");
    HMENU popup = nullptr;  // the bar's menu that takes the items
    for (const TMenuItemDef& item : items) {
        if (item.Popup) {
            win::OwnedMenu sub(CreatePopupMenu());
            if (!sub ||
                !AppendMenuW(bar.get(), MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub.get()),
                             WideOf(item.Caption).c_str())) {
                throw Exception("Error creating menu");
            }
            // release hands the submenu to the bar, which destroys its submenus with it, so the
            // submenu is not destroyed a second time when sub goes out of scope.
            popup = sub.release();  // the bar owns it now
        } else if (popup) {
            AppendItem(popup, item);
        }
    }
    menu_ = std::move(bar);
}

void TPopupMenu::Create(std::span<const TMenuItemDef> items) {
    win::OwnedMenu menu(CreatePopupMenu());
    if (!menu) throw Exception("Error creating menu");
    for (const TMenuItemDef& item : items)
        AppendItem(menu.get(), item);
    menu_ = std::move(menu);
}

void TPopupMenu::SetDefault(UINT id) {
    SetMenuDefaultItem(menu_.get(), id, FALSE);
}

UINT TPopupMenu::Track(HWND owner, POINT at) const {
    // The menu's choice comes back here rather than as a WM_COMMAND, so the caller sends it
    // where every command goes.
    const UINT flags = TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD;
    // With TPM_RETURNCMD the result is the chosen id, or 0 when the menu is dismissed without a
    // choice.
    return static_cast<UINT>(TrackPopupMenu(menu_.get(), flags, at.x, at.y, 0, owner, nullptr));
}

void EnableMenuItems(HMENU menu, const std::function<bool(UINT id)>& enabled) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        const UINT id = GetMenuItemID(menu, i);
        // Separators are appended with id 0, and GetMenuItemID gives -1 for an item that opens a
        // submenu; neither has a command to enable.
        if (id == 0 || id == static_cast<UINT>(-1)) continue;  // a separator or a submenu
        EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled(id) ? MF_ENABLED : MF_GRAYED));
    }
}

void TAccelerators::Create(std::span<const TAcceleratorDef> keys) {
    std::vector<ACCEL> table;
    table.reserve(keys.size());
    for (const TAcceleratorDef& key : keys)
        table.push_back(ACCEL{key.Flags, key.Key, key.Id});
    // The table is copied into the system's accelerator table, so the vector may go when the
    // function returns.
    table_.reset(CreateAcceleratorTableW(table.data(), static_cast<int>(table.size())));
    if (!table_) throw Exception("Error creating the keys");
}

}  // namespace sonvista::ui
