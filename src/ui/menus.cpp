#include "ui/menus.h"

#include "ui/application.h"
#include "ui/forms.h"

namespace sonvista::ui {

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
            popup = sub.release();  // the bar owns it now
        } else if (popup) {
            if (!AppendMenuW(popup, MF_STRING, item.Id, WideOf(item.Caption).c_str())) {
                throw Exception("Error creating menu");
            }
        }
    }
    menu_ = std::move(bar);
}

}  // namespace sonvista::ui
