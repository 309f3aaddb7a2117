// The system's check of whether a file exists, whether a playlist lies on another machine, and
// the processor time the checks have taken.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "core/checks.h"

namespace sonvista::win {

// The existence check: true only for a first match that is a file (not a directory) whose
// last-write time, as local time, lies in 1980..2107.
// The system sees a location up to its first NUL. A location of more than MAX_PATH units is
// refused, as the ANSI calls refused it.
class DiskFileChecker final : public FileChecker {
  public:
    bool Exists(const std::u16string& location) override;
    // True only when the attribute query of `folder` fails because no such file, folder,
    // drive, server or share exists.
    bool FolderMissing(const std::u16string& folder) override;
    // A network path, or a path on a drive that GetDriveTypeW reports as remote.
    bool OnNetwork(const std::u16string& path) override;
    // FindFirstFileExW of `folder` followed by "*": basic information only (no short names),
    // fetched in large blocks; each entry with the existence check's rule applied to it.
    std::unique_ptr<FolderListing> ListFolder(const std::u16string& folder, std::size_t room,
                                              bool& tooMany) override;
    // False: no folder is listed, every file is checked alone (to compare the two). Read by the
    // checks' threads while another thread may set it.
    std::atomic<bool> ListsFolders{true};

    // The two ways of answering, exposed so the tests can prove they agree.
    static bool ExistsBySearch(const std::u16string& location);      // FindFirstFileW
    static bool ExistsByAttributes(const std::u16string& location);  // GetFileAttributesExW
    static bool NeedsSearch(const std::u16string& location);         // wildcards and the like
};

// The processor time, user and kernel, the calling thread has used, in seconds.
double ThreadCpuSeconds();

}  // namespace sonvista::win
