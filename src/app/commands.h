// Command and control identifiers of the main window.
#pragma once

// Menu items
#define ID_OPEN 101
#define ID_EXIT 102
#define ID_ABOUT 103
#define ID_AUTHOR 104

// Toolbar buttons
#define ID_OPEN_BUTTON 201
#define ID_COPY_BUTTON 203

// Child windows of the main window
#define ID_TOOLBAR 1001
#define ID_STATUSBAR 1002
#define ID_LIST 1003
