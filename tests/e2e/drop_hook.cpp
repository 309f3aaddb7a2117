// Work the driver does inside the program's own process. A drop as the system delivers it, made
// inside the program's own process: the driver loads
// this library into Sonvista.exe and starts PostDrop there as a thread. It builds the file list
// in the process's own global memory (a DROPFILES header and UTF-16 paths) and posts it to the
// window as WM_DROPFILES; the window then owns it and releases it with DragFinish.
//
// A real drag from the driver (DoDragDrop with a CF_HDROP data object, moved with injected
// mouse input) cannot be used: Wine 8 delivers an OLE drag only to windows that registered a
// drop target, and ends it over a window that called DragAcceptFiles with DRAGDROP_S_DROP, no
// effect and no message.
#include <shlobj.h>

#include <cstring>

#include "drop_hook.h"

extern "C" __declspec(dllexport) DWORD WINAPI PostDrop(void* parameter) {
    const auto* request = static_cast<const e2e::DropRequest*>(parameter);
    const SIZE_T size = sizeof(DROPFILES) + request->listBytes;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!block) return 0;
    auto* header = static_cast<DROPFILES*>(GlobalLock(block));
    header->pFiles = sizeof(DROPFILES);
    header->pt = request->point;
    header->fNC = request->nonClient;
    header->fWide = TRUE;
    std::memcpy(header + 1, request + 1, request->listBytes);
    GlobalUnlock(block);
    if (!PostMessageW(request->window, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0)) {
        GlobalFree(block);
        return 0;
    }
    return 1;
}

// Reads a menu of the program's (MenuRequest) into the text after the request.
extern "C" __declspec(dllexport) DWORD WINAPI DescribeMenu(void* parameter) {
    auto* request = static_cast<e2e::MenuRequest*>(parameter);
    auto* out = reinterpret_cast<wchar_t*>(request + 1);
    HMENU menu = request->submenu >= 0
                     ? GetSubMenu(GetMenu(request->window), request->submenu)
                     : reinterpret_cast<HMENU>(SendMessageW(request->window, MN_GETHMENU, 0, 0));
    if (!menu) return static_cast<DWORD>(-1);
    DWORD at = 0;
    auto put = [&](const wchar_t* text) {
        for (; *text && at + 1 < request->room; ++text)
            out[at++] = *text;
    };
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR) {
            put(L"---\n");
            continue;
        }
        wchar_t text[256] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        put(state & (MF_GRAYED | MF_DISABLED) ? L"-" : L"+");
        put(text);
        put(L"\n");
    }
    out[at] = L'\0';
    return at;
}
