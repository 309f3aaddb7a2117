// Command and control identifiers of the main window.
#pragma once

// Menu items
#define ID_OPEN1 101
#define ID_EXIT1 102
#define ID_ABOUT1 103
#define ID_AUTHOR1 104

// Toolbar buttons
#define ID_TOOLBUTTON1 201  // Open
#define ID_TOOLBUTTON3 203  // Copy

// Child windows of the main window
#define ID_TOOLBAR1 1001
#define ID_STATUSBAR1 1002
#define ID_LISTVIEW1 1003
