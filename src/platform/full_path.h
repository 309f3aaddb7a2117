// Full paths, as this process's current directories resolve them.
#pragma once

#include <windows.h>

#include <string>

#include "core/dropfiles.h"

namespace sonvista::win {

// The full path of `location` (zero-terminated), resolved by GetFullPathNameW in this process,
// against the same per-drive current directories the existence test saw. False, and `out`
// unchanged, when the system cannot resolve it.
bool FullPathName(const char16_t* location, std::u16string& out);

// The full path of `path` (relative to the current directory), and the length of its folder
// part, last backslash included. As given, with no folder, when the system cannot complete it.
std::wstring FullPathOf(const std::wstring& path, std::size_t& folderLength);

// The program's own current directories resolve relative paths, for the copy's file list.
class SystemPathResolver final : public PathResolver {
  public:
    bool FullPath(const char16_t* path, std::u16string& out) override {
        return FullPathName(path, out);
    }
};

}  // namespace sonvista::win
