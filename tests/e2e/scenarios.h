// The scenarios the driver can run, by the names given on its command line.
#pragma once

#include "harness.h"

namespace e2e {

// Command and control identifiers of the main window (src/app/commands.h).
inline constexpr int kOpenCommand = 101;
inline constexpr int kOpenButton = 201;
inline constexpr int kCopyButton = 203;

// Files every scenario may rely on: C:\test\a.mp3, b.mp3, B2.MP3 and song.txt.
bool WriteCommonFixtures();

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
// Copy command
void CopyScenario();
void CtrlReleasedOutsideScenario();
void LargeCopyScenario();
void BusyClipboardScenario();
void OpenWhileSelectedScenario();
void CyrillicScenario();
// Hostile input
void OddPlaylistsScenario();
void BytesAndPathsScenario();
void DeviceNamesScenario();
void LongLocationsScenario();
void ManyTypesScenario();
void HugeSelectionScenario();
void HugeLineScenario();
void FolderTypedScenario();

}  // namespace e2e
