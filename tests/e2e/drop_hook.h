// What the driver hands to the hook library inside the program's process (drop_hook.cpp): a
// drop to deliver, or a menu to describe.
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

// A menu of the program's to describe, read where it lives (another process cannot read a
// menu under Wine). Written by the driver into the program's memory; the description comes
// back after it: one line per item, "+" for an enabled item or "-" for a greyed one, then its
// text (a tab before its key included); "---" for a separator; the lines ended by '\n'.
struct MenuRequest {
    HWND window;  // the program's window whose menu bar holds the menu, or a shown popup menu
    int submenu;  // which menu of the bar; -1 for the popup menu's own
    DWORD room;   // wchar_t units for the description, after the request
};
// DWORD WINAPI DescribeMenu(void*) returns the description's length, or (DWORD)-1 with no menu.
inline constexpr const char* kMenuHookEntry = "DescribeMenu";

}  // namespace e2e
