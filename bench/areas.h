// The areas of the Windows benchmark, one file each; main.cpp runs them in turn.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sonvista::bench {

// open.cpp: opening playlists of each size through the window, beside the check floor and a
// normal list's; then, the largest still loaded, the selection and the copy (copy.cpp), another
// playlist after it, entries under a missing folder, and a drop or Escape during the checks.
// Returns the largest playlist's path.
std::wstring OpenFigures(const std::vector<std::size_t>& sizes, int runs);
void AfterLargestFigures(const std::wstring& largest, std::size_t rows, int runs);
// Closing the window with the largest playlist loaded; the window is gone after it.
void ClosingFigure(const std::wstring& largest, std::size_t rows);

// copy.cpp: Control+A and the copy of every row of the list loaded; then, of the largest,
// Shift+click over 100k rows and the copy of its first 1,000 and 100,000 rows.
void CopyAllFigures(const char* what);
void SelectionFigures();

// formats.cpp: 100k entries in UTF-8 beside Windows-1252, as file: URIs beside plain paths,
// as XSPF and WPL beside M3U.
void FormatFigures(std::size_t n, int runs);

// listings.cpp: 100k entries in 1,000 folders and in a folder each, beside the check floor,
// and 10 entries of a 200k-file folder.
void ListingFigures(int runs);

// save.cpp: 1M rows saved as M3U8 beside one WriteFile of the same bytes, and as XSPF.
void SaveFigures(int runs);

// slow.cpp: on the slow drive `drive` whose every call waits `ms`: 5,000 entries in 50
// folders and in a folder each, beside the floors; and, on a drive waking up, Escape, a drop
// and closing while the checks wait.
void SlowFigures(const std::string& drive, double ms);
void WakeFigures(const std::string& drive, double ms);

// look.cpp: the look for missing files through 100k files in 1,000 folders, beside a bare
// FindFirstFileExW walk of the same tree on as many threads.
void LookFigures(int runs);

// The threads the runner may use on a local disk, for the floors that run as many.
unsigned LocalThreads();

}  // namespace sonvista::bench
