// The scenarios the driver can run, by the names given on its command line.
#pragma once

#include "app/commands.h"
#include "harness.h"

namespace e2e {

// The main window's commands: File > Open and Help > About, and the toolbar's Open and Copy
// buttons.
inline constexpr int kOpenCommand = ID_OPEN;
inline constexpr int kAboutCommand = ID_ABOUT;
inline constexpr int kOpenButton = ID_OPEN_BUTTON;
inline constexpr int kCopyButton = ID_COPY_BUTTON;

// Files every scenario may rely on: C:\test\a.mp3, b.mp3, B2.MP3 and song.txt.
bool WriteCommonFixtures();

// Waits for a file list on the clipboard and compares it with the block the paths must give,
// and with what DragQueryFileW reads from it.
void CheckDrop(const std::string& what, const std::vector<std::wstring>& paths);
std::string Escape(const std::wstring& s);  // printable, \uXXXX for the rest
// The error box of a playlist that cannot be opened: text, caption, icon, owner (disabled while
// it shows), the list empty; then closes it with OK.
void CheckOpenErrorBox(Target& t, const std::string& what);

// The program's peak working set must stay within `allowance` of `start` (its MemoryOf once it
// had started); `why` says how the allowance follows from the input. Prints the figures.
void CheckPeakMemory(Target& t, const std::string& what, const MemoryUse& start, SIZE_T allowance,
                     const std::string& why);
// The allowance for playlists of a few megabytes at most: the open dialog's own modules, the
// type icons, and a few copies of the input.
inline constexpr SIZE_T kSmallInputMemory = 32 * 1024 * 1024;
inline constexpr const char* kSmallInputWhy = "the open dialog and a few copies of the input";

// Window and menus
void LayoutScenario();
void DialogsScenario();
void OpenDialogScenario();
void ResizeScenario();
void ExitScenario();
// Open command
void PlaylistsScenario();
void OpenErrorsScenario();
void ScreenshotScenario();
// Locations as players write them (LF line ends, file: URIs, streams, network paths), and the
// current folder the open command leaves
void LocationsScenario();
void CurrentFolderScenario();
// Copy command
void CopyScenario();
void FullPathsScenario();
void ClipboardOnExitScenario();
void CtrlReleasedOutsideScenario();
void LargeCopyScenario();
void BusyClipboardScenario();
void OpenWhileSelectedScenario();
void RangesScenario();
void CyrillicScenario();
// Unicode: UTF-8 and UTF-16 playlists, a playlist at a path beyond the code page, Shift-JIS
void UnicodeScenario();
void ShiftJisScenario();
// Hostile input
void OddPlaylistsScenario();
void BytesAndPathsScenario();
void DeviceNamesScenario();
void LongLocationsScenario();
void ManyTypesScenario();
void HugeSelectionScenario();
void HugeLineScenario();
void MillionEntriesScenario();
void HugeLine100Scenario();
void FolderTypedScenario();
void MissingFolderScenario();
// Opening from outside: the command line and drops
void CommandLineScenario();
void RelativeEntriesScenario();
void DropScenario();
// Resource use
void LeaksScenario();

}  // namespace e2e
