// The program's windows, created the same way for the entry routine and the benchmarks.
#pragma once

// Loads the common controls, then creates the main window and the About and Author dialogs it
// owns. The application object destroys them.
void CreateProgramWindows();
