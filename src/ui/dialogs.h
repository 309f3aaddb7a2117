// The open-file, save-file and folder dialogs.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <string>
#include <vector>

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

// The standard dialog that asks where to save a file, confirming before it replaces one.
class TSaveDialog {
  public:
    // Pairs of description and pattern, all separated by '|'.
    std::wstring Filter;
    int FilterIndex = 1;  // 1 is the first pair; the one the user chose once Execute returns
    std::wstring DefaultExt;
    std::wstring InitialDir;
    // The name the box starts with; the path the user confirmed once Execute returns.
    std::wstring FileName;

    bool Execute(HWND owner);
};

// The system's dialog that picks folders (IFileOpenDialog with FOS_PICKFOLDERS), one or
// several at once. COM must be initialised on the calling thread.
class TFolderDialog {
  public:
    std::wstring Title;
    // The folder it shows first; the system's choice when empty or not there.
    std::wstring InitialDir;
    // The folders the user picked, as full file-system paths, once Execute returns true.
    std::vector<std::wstring> Folders;

    // Runs the dialog owned by `owner`; true if the user picked at least one folder.
    bool Execute(HWND owner);
};

}  // namespace sonvista::ui
