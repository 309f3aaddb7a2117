// The program's windows, created the same way for the entry routine and the benchmarks.
#pragma once

// Loads the common controls, then creates the main form (MainForm) and the About (Form1) and
// Author (Form2) dialogs it owns. The application object destroys them.
void CreateProgramForms();
