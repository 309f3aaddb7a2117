// What the driver hands to the drop hook inside the program's process (drop_hook.cpp).
#pragma once

#include <windows.h>

namespace e2e {

// Written by the driver into the program's memory; the file list follows it directly: each
// path with its terminating zero, then one more zero.
struct DropRequest {
    HWND window;     // where WM_DROPFILES goes
    POINT point;     // the drop point, in the window's client coordinates
    BOOL nonClient;  // dropped on the frame rather than the client area
    DWORD listBytes;
};

// The hook's entry point, started as a thread of the program: DWORD WINAPI PostDrop(void*)
// returns 1 when the drop was posted.
inline constexpr const char* kDropHookEntry = "PostDrop";
inline constexpr const wchar_t* kDropHookFile = L"sonvista_e2e_drop_hook.dll";

}  // namespace e2e
