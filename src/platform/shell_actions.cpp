#include "platform/shell_actions.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <string_view>

#include "core/paths.h"
#include "platform/handles.h"

namespace sonvista::win {

namespace {

// Types that run code when opened, for systems whose AssocIsDangerous knows fewer of them.
constexpr std::wstring_view kProgramTypes[] = {
    L"ade", L"adp",     L"app",      L"application", L"appref-ms", L"appx",
    L"bas", L"bat",     L"cer",      L"chm",         L"cmd",       L"com",
    L"cpl", L"crt",     L"csh",      L"der",         L"diagcab",   L"exe",
    L"fxp", L"gadget",  L"grp",      L"hlp",         L"hpj",       L"hta",
    L"inf", L"ins",     L"isp",      L"its",         L"jar",       L"jnlp",
    L"js",  L"jse",     L"ksh",      L"library-ms",  L"lnk",       L"mad",
    L"maf", L"mag",     L"mam",      L"maq",         L"mar",       L"mas",
    L"mat", L"mau",     L"mav",      L"maw",         L"mcf",       L"mda",
    L"mdb", L"mde",     L"mdt",      L"mdw",         L"mdz",       L"msc",
    L"msh", L"msh1",    L"msh1xml",  L"msh2",        L"msh2xml",   L"mshxml",
    L"msi", L"msix",    L"msp",      L"mst",         L"ops",       L"pcd",
    L"pif", L"plg",     L"prf",      L"prg",         L"ps1",       L"ps1xml",
    L"ps2", L"ps2xml",  L"psc1",     L"psc2",        L"psd1",      L"psm1",
    L"reg", L"scf",     L"scr",      L"sct",         L"search-ms", L"settingcontent-ms",
    L"shb", L"shs",     L"theme",    L"url",         L"vb",        L"vbe",
    L"vbp", L"vbs",     L"vsmacros", L"vsw",         L"webpnp",    L"website",
    L"ws",  L"wsc",     L"wsf",      L"wsh",         L"xbap",      L"xll",
    L"xnk", L"desktop",
};

std::wstring Lower(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out)
        c = static_cast<wchar_t>(std::towlower(c));
    return out;
}

// The path as the system reads it: full, its slashes turned, trailing dots and spaces of its
// names dropped. Empty when the system cannot make it full.
std::wstring Normalized(const std::wstring& path) {
    std::wstring out(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetFullPathNameW(path.c_str(), static_cast<DWORD>(out.size()), out.data(), nullptr);
        if (n == 0) return {};
        if (n < out.size()) {
            out.resize(n);
            return out;
        }
        out.resize(n);
    }
}

// The folder of a full path: up to its last backslash, kept for a drive's root (`C:\`).
std::wstring FolderOfPath(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos) return {};
    return path.substr(0, slash == 2 ? 3 : slash);
}

bool IsFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

struct IdListFree {
    void operator()(ITEMIDLIST* p) const noexcept { CoTaskMemFree(p); }
};
using OwnedIdList = std::unique_ptr<ITEMIDLIST, IdListFree>;

OwnedIdList IdListOf(const std::wstring& path) {
    PIDLIST_ABSOLUTE list = nullptr;
    if (FAILED(SHParseDisplayName(path.c_str(), nullptr, &list, 0, nullptr))) return nullptr;
    return OwnedIdList(list);
}

// What the file's first bytes are: a program's, whatever its name says (a Windows program, or
// what Wine's CreateProcess may also start: an ELF program, a script with its interpreter), or
// not; or nothing, when the file cannot be read.
enum class Head { Document, Program, Unreadable };
Head HeadOf(const std::wstring& path) {
    const OwnedFile file(CreateFileW(path.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    char head[4] = {};
    DWORD read = 0;
    if (!file || !ReadFile(file.get(), head, sizeof head, &read, nullptr)) return Head::Unreadable;
    const std::string_view bytes(head, read);
    const bool program = bytes.starts_with("MZ") || bytes.starts_with("#!") ||
                         bytes.starts_with(
                             "\x7F"
                             "ELF");
    return program ? Head::Program : Head::Document;
}

// Whether the type of the file has a command to open it with.
bool HasOpenCommand(const std::wstring& path) {
    const wchar_t* type = PathFindExtensionW(path.c_str());
    if (*type == L'\0') return false;
    wchar_t command[1024];
    DWORD length = static_cast<DWORD>(std::size(command));
    return AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN | ASSOCF_NOTRUNCATE, ASSOCSTR_COMMAND, type,
                             nullptr, command, &length) == S_OK &&
           command[0] != L'\0';
}

// The normalized path, or empty when the rules do not let it be touched.
std::wstring Allowed(const std::wstring& path, bool playlistOnNetwork) {
    std::wstring full = Normalized(path);
    return MayTouch(full, playlistOnNetwork) ? full : std::wstring();
}

}  // namespace

bool MayTouch(const std::wstring& fullPath, bool playlistOnNetwork) {
    const std::wstring_view path = fullPath;
    if (path.size() < 3 || path.find_first_of(L"*?\"<>|") != std::wstring_view::npos) return false;
    const std::u16string_view units(reinterpret_cast<const char16_t*>(path.data()), path.size());
    const PathKind kind = KindOf(units);
    if (!MayAsk(kind, playlistOnNetwork)) return false;
    std::size_t namesFrom = 0;
    if (kind == PathKind::Network) {
        // `\\server\share\...` only; `\\?\UNC\...` and the like are not taken.
        if (path[0] != L'\\' || path[1] != L'\\' || path[2] == L'?' || path[2] == L'.')
            return false;
    } else {
        const bool drive = std::iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\';
        if (!drive) return false;
        namesFrom = 2;
    }
    // A colon past the drive names a stream of a file, which opens as its file's type.
    return path.find(L':', namesFrom) == std::wstring_view::npos;
}

bool IsDangerousType(const std::wstring& fullPath) {
    const std::size_t slash = fullPath.find_last_of(L'\\');
    const std::size_t dot = fullPath.find_last_of(L'.');
    // A file without a type has no program set to open it (see HasOpenCommand).
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return false;
    const std::wstring type = Lower(std::wstring_view(fullPath).substr(dot + 1));
    if (type.empty()) return false;
    if (AssocIsDangerous((L"." + type).c_str())) return true;
    if (std::find(std::begin(kProgramTypes), std::end(kProgramTypes), type) !=
        std::end(kProgramTypes))
        return true;
    // Whatever this system starts as a program by its name alone.
    wchar_t pathExt[1024];
    const DWORD n =
        GetEnvironmentVariableW(L"PATHEXT", pathExt, static_cast<DWORD>(std::size(pathExt)));
    if (n > 0 && n < std::size(pathExt)) {
        const std::wstring list = Lower(std::wstring_view(pathExt, n)) + L";";
        if (list.find(L"." + type + L";") != std::wstring::npos) return true;
    }
    return false;
}

OpenResult OpenFile(HWND owner, const std::wstring& fullPath, bool playlistOnNetwork) {
    const std::wstring path = Allowed(fullPath, playlistOnNetwork);
    if (path.empty() || !IsFile(path)) return OpenResult::NotAllowed;
    // Some shells try to start any file as a program before they look for its type's program
    // (Wine does): what the file holds counts as much as its name.
    const Head head = HeadOf(path);
    if (head == Head::Unreadable) return OpenResult::NotAllowed;
    if (IsDangerousType(path) || head == Head::Program) return OpenResult::Dangerous;
    if (!HasOpenCommand(path)) return OpenResult::NoProgram;
    const std::wstring folder = FolderOfPath(path);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC;
    info.hwnd = owner;
    info.lpFile = path.c_str();
    info.lpDirectory = folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) ? OpenResult::Started : OpenResult::Failed;
}

bool ShowInFolders(const std::vector<std::wstring>& fullPaths, bool playlistOnNetwork) {
    // Each folder once, with the files to select in it, in the order first met.
    struct Folder {
        std::wstring path;
        std::wstring key;  // lower case
        std::vector<std::wstring> files;
    };
    std::vector<Folder> folders;
    for (const std::wstring& given : fullPaths) {
        const std::wstring path = Allowed(given, playlistOnNetwork);
        if (path.empty()) continue;
        const bool there = IsFile(path);
        const std::wstring folder = FolderOfPath(path);
        if (folder.empty() || (!there && !IsFolder(folder))) continue;
        const std::wstring key = Lower(folder);
        auto at = std::find_if(folders.begin(), folders.end(),
                               [&](const Folder& f) { return f.key == key; });
        if (at == folders.end()) at = folders.insert(folders.end(), {folder, key, {}});
        if (there) at->files.push_back(path);
    }
    bool shown = false;
    for (const Folder& folder : folders) {
        const OwnedIdList folderList = IdListOf(folder.path);
        if (!folderList) continue;
        std::vector<OwnedIdList> owned;
        std::vector<PCUITEMID_CHILD> children;
        for (const std::wstring& file : folder.files) {
            OwnedIdList item = IdListOf(file);
            if (!item) continue;
            children.push_back(ILFindLastID(item.get()));
            owned.push_back(std::move(item));
        }
        if (!children.empty()) {
            shown |= SUCCEEDED(SHOpenFolderAndSelectItems(
                folderList.get(), static_cast<UINT>(children.size()), children.data(), 0));
            continue;
        }
        // Only missing files here: the folder itself opens.
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_IDLIST | SEE_MASK_NOASYNC;
        info.lpIDList = folderList.get();
        info.nShow = SW_SHOWNORMAL;
        shown |= ShellExecuteExW(&info) != FALSE;
    }
    return shown;
}

bool ShowProperties(HWND owner, const std::vector<std::wstring>& fullPaths,
                    bool playlistOnNetwork) {
    std::vector<std::wstring> files;
    for (const std::wstring& given : fullPaths) {
        std::wstring path = Allowed(given, playlistOnNetwork);
        if (!path.empty() && IsFile(path)) files.push_back(std::move(path));
    }
    if (files.empty()) return false;
    if (files.size() == 1)
        return SHObjectProperties(owner, SHOP_FILEPATH, files[0].c_str(), nullptr) != FALSE;
    // One sheet for several files: their items, taken from the desktop, as one data object.
    std::vector<OwnedIdList> owned;
    std::vector<PCUITEMID_CHILD> items;
    for (const std::wstring& file : files) {
        OwnedIdList item = IdListOf(file);
        if (!item) continue;
        items.push_back(reinterpret_cast<PCUITEMID_CHILD>(item.get()));
        owned.push_back(std::move(item));
    }
    if (items.empty()) return false;
    IDataObject* raw = nullptr;
    if (FAILED(SHCreateDataObject(nullptr, static_cast<UINT>(items.size()), items.data(), nullptr,
                                  IID_IDataObject, reinterpret_cast<void**>(&raw))))
        return false;
    const OwnedCom<IDataObject> data(raw);
    return SUCCEEDED(SHMultiFileProperties(data.get(), 0));
}

}  // namespace sonvista::win
