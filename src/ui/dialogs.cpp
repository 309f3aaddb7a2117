#include "ui/dialogs.h"

#include <commdlg.h>

#include <vector>

namespace sonvista::ui {

namespace {

// Room for a path of any length the system can hand back; the dialog counts it in characters.
constexpr std::size_t kFileNameRoom = 32768;

}  // namespace

bool TOpenDialog::Execute(HWND owner) {
    // "Text|*.x|..." becomes "Text\0*.x\0...\0\0".
    std::string filter = Filter;
    for (char& c : filter) {
        if (c == '|') c = '\0';
    }
    filter.append(2, '\0');

    // The name box starts empty; the folder is the current directory, which the last
    // confirmed choice made the chosen file's folder.
    std::vector<char> file(kFileNameRoom, '\0');

    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(FilterIndex);
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrDefExt = DefaultExt.empty() ? nullptr : DefaultExt.c_str();
    ofn.Flags = Options | OFN_EXPLORER;
    if (!GetOpenFileNameA(&ofn)) return false;
    FileName = file.data();
    return true;
}

}  // namespace sonvista::ui
