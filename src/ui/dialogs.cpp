#include "ui/dialogs.h"

#include <commdlg.h>
#include <shobjidl.h>

#include <algorithm>
#include <vector>

#include "ui/application.h"
#include "ui/forms.h"

namespace sonvista::ui {

namespace {

// Room for a path of any length the system can hand back; the dialog counts it in characters.
constexpr std::size_t kFileNameRoom = 32768;

// "Text|*.x|..." as the dialog takes it: "Text\0*.x\0...\0\0".
std::wstring DialogFilter(std::wstring filter) {
    for (wchar_t& c : filter) {
        if (c == L'|') c = L'\0';
    }
    filter.append(2, L'\0');
    return filter;
}

}  // namespace

bool TOpenDialog::Execute(HWND owner) {
    const std::wstring filter = DialogFilter(WideOf(Filter.c_str()));
    const std::wstring defaultExt = WideOf(DefaultExt.c_str());

    // The name box starts empty; the folder is the current directory, which the last
    // confirmed choice made the chosen file's folder.
    std::vector<wchar_t> file(kFileNameRoom, L'\0');

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(FilterIndex);
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
    ofn.Flags = Options | OFN_EXPLORER;
    if (!GetOpenFileNameW(&ofn)) return false;
    FileName = file.data();
    return true;
}

bool TSaveDialog::Execute(HWND owner) {
    const std::wstring filter = DialogFilter(Filter);
    std::vector<wchar_t> file(kFileNameRoom, L'\0');
    FileName.copy(file.data(), std::min(FileName.size(), file.size() - 1));

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(FilterIndex);
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = InitialDir.empty() ? nullptr : InitialDir.c_str();
    // With a default extension the dialog gives a name typed without one the extension of the
    // type chosen.
    ofn.lpstrDefExt = DefaultExt.empty() ? nullptr : DefaultExt.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST |
                OFN_NOCHANGEDIR | OFN_ENABLESIZING;
    if (!GetSaveFileNameW(&ofn)) return false;
    FileName = file.data();
    FilterIndex = static_cast<int>(ofn.nFilterIndex);
    return true;
}

namespace {

// Releases a COM interface when it goes.
template <class T>
struct ComPtr {
    T* p = nullptr;
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (p) p->Release();
    }
    T* operator->() const noexcept { return p; }
};

// A shell item's file-system path; empty for an item that has none (a library, a phone).
std::wstring PathOf(IShellItem* item) {
    wchar_t* path = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return {};
    std::wstring out(path);
    CoTaskMemFree(path);
    return out;
}

}  // namespace

bool TFolderDialog::Execute(HWND owner) {
    Folders.clear();
    ComPtr<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&dialog.p))))
        throw Exception("The system's folder dialog is not available");
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_ALLOWMULTISELECT | FOS_FORCEFILESYSTEM |
                       FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR);
    if (!Title.empty()) dialog->SetTitle(Title.c_str());
    if (!InitialDir.empty()) {
        ComPtr<IShellItem> folder;
        if (SUCCEEDED(
                SHCreateItemFromParsingName(InitialDir.c_str(), nullptr, IID_PPV_ARGS(&folder.p))))
            dialog->SetFolder(folder.p);
    }
    if (dialog->Show(owner) != S_OK) return false;
    ComPtr<IShellItemArray> items;
    if (FAILED(dialog->GetResults(&items.p))) return false;
    DWORD count = 0;
    items->GetCount(&count);
    for (DWORD i = 0; i < count; ++i) {
        ComPtr<IShellItem> item;
        if (FAILED(items->GetItemAt(i, &item.p))) continue;
        if (std::wstring path = PathOf(item.p); !path.empty()) Folders.push_back(std::move(path));
    }
    return !Folders.empty();
}

}  // namespace sonvista::ui
