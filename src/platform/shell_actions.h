// What the row commands ask of the shell: a file opened with its default program, files shown
// in their folders, the shell's properties of files. A playlist comes from anywhere and names
// anything, so every path is held to the same rules first: a full path the existence checks
// may look at (another machine's only when the playlist itself came from the network), naming
// a file that is there; and nothing Windows counts a program is ever started.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace sonvista::win {

// Whether `fullPath` may be handed to the shell: a full path (`C:\...` or `\\server\share\...`),
// no device, no alternate data stream, and another machine's only when `playlistOnNetwork`.
bool MayTouch(const std::wstring& fullPath, bool playlistOnNetwork);

// Whether Windows counts a file of this name a program, a script, a shortcut or anything else
// that runs code when it is opened (AssocIsDangerous, a list of such types for systems that
// know fewer, and the program types of PATHEXT).
bool IsDangerousType(const std::wstring& fullPath);

enum class OpenResult {
    Started,
    Dangerous,   // a program or the like (by its type, or a program's bytes under any name)
    NoProgram,   // no program is set to open its type: nothing started
    NotAllowed,  // not a file the rules above let us touch, or not there
    Failed,      // the shell could not open it (and has said so)
};
// Opens an existing file with the program its type's association names, by its full path. A
// type with no association is not handed to the shell at all: some shells then start the file
// itself if it holds a program.
OpenResult OpenFile(HWND owner, const std::wstring& fullPath, bool playlistOnNetwork);

// Shows files in their folders, one window per folder with that folder's files selected; a
// file that is not there shows its folder, if that is. Paths the rules do not allow are left
// out. False if no folder could be shown.
bool ShowInFolders(const std::vector<std::wstring>& fullPaths, bool playlistOnNetwork);

// The shell's properties of the files that are there and allowed: one sheet for them all.
// False if none could be shown.
bool ShowProperties(HWND owner, const std::vector<std::wstring>& fullPaths, bool playlistOnNetwork);

}  // namespace sonvista::win
