// Choose file: the files a find offered for one missing entry, its full paths in a list; the
// user picks one, or none.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

// Shows the dialog owned by `owner`, centred over it: `name` is the entry's file name, the list
// holds `candidates`, the first one selected. The place of the one picked (OK, Enter or a
// double-click), or -1 (Cancel, Escape, the close box).
int ChooseFile(HWND owner, const std::wstring& name, const std::vector<std::wstring>& candidates);
