// Command and control identifiers of the main window. Every command has one id, whichever
// menu, toolbar button, key or context menu sends it.
#pragma once

// Commands
#define ID_OPEN 101  // File > Open: a playlist
#define ID_EXIT 102
#define ID_ABOUT 103
#define ID_AUTHOR 104
#define ID_COPY 105  // the selected rows' files to the clipboard
#define ID_COPY_AS_PATH 106
#define ID_SELECT_ALL 107
#define ID_SELECT_MISSING 108
#define ID_INVERT_SELECTION 109
#define ID_FILTER 110
#define ID_OPEN_FILE 111  // a row's file with its default program
#define ID_OPEN_FILE_LOCATION 112
#define ID_PROPERTIES 113
#define ID_SAVE_AS 114       // the rows as a new playlist file
#define ID_FIND_MISSING 115  // the missing rows' files looked for in folders the user picks
#define ID_UNDO 116          // the last find, or the last file chosen, taken back
#define ID_CHOOSE_FILE 117   // one of the files a find offers for a row

// Child windows of the main window
#define ID_TOOLBAR 1001
#define ID_STATUSBAR 1002
#define ID_LIST 1003
#define ID_FILTER_BOX 1004
