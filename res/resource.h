// Resource identifiers shared by the .rc file and the program.
#pragma once

// MAINICON is a named icon resource (the program's icon); the rest are numbered.
#define IDI_DOCUMENT 6       // generic document: the icon the shell falls back to for unknown types
#define IDB_TOOLBAR 101      // 96x32 strip: open folder, waste basket, two pages of text
#define IDB_PLACEHOLDER 102  // 16x16: skull and crossbones on yellow, for missing files
#define IDB_PORTRAIT 103     // 74x85 true colour, the Author dialog's picture
#define IDB_OKGLYPH 104      // green check mark for the OK buttons
#define IDB_NOTASKED 105     // 16x16: a globe, for entries not looked for on disk (streams, shares)
#define IDB_CHECKING 106     // 16x16: an hourglass, for entries still being checked
#define IDB_RELINKED 107     // 16x16: an arrow in the bottom-left corner, the overlay of relinked entries

// Choose file: the files a find offers for an entry, one to pick.
#define IDD_CHOOSE_FILE 201
#define IDC_CHOOSE_TEXT 202
#define IDC_CANDIDATES 203
