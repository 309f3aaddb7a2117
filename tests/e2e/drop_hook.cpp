// A drop as the system delivers it, made inside the program's own process: the driver loads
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
