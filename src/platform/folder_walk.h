// The system's listing of one folder for the look through picked folders (core/file_look.h).
#pragma once

#include <string>

#include "core/file_look.h"

namespace sonvista::win {

// FindFirstFileExW of the folder followed by "*": basic information only (no short names),
// fetched in large blocks; "." and ".." left out; each entry's directory and reparse-point
// attributes told. A path of MAX_PATH units or more is listed through its "\\?\" form
// ("\\?\UNC\" for a share), so that folders deeper than MAX_PATH are listed too.
class DiskFolderWalker final : public FolderWalker {
  public:
    bool ListFolder(const std::u16string& folder, const Entry& entry,
                    std::stop_token stop) override;
    // The pattern that lists `folder` (ending with a separator), in the long form when needed.
    static std::u16string PatternOf(const std::u16string& folder);
};

}  // namespace sonvista::win
