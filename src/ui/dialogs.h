// The open-file dialog.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <string>

namespace sonvista::ui {

class TOpenDialog {
  public:
    // Pairs of description and pattern, all separated by '|'.
    std::string Filter;
    int FilterIndex = 1;  // 1 is the first pair
    std::string DefaultExt;
    DWORD Options = OFN_HIDEREADONLY | OFN_ENABLESIZING;
    // The path the user confirmed last, whatever characters it holds.
    std::wstring FileName;

    // Runs the dialog owned by `owner`; true if the user confirmed a file.
    bool Execute(HWND owner);
};

}  // namespace sonvista::ui
