// The floors: bare programs, no Sonvista code, doing the least any program must do for what a
// figure measures, run in the same process and run as the figure.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "support/generators.h"

namespace sonvista::bench {

// Checks each location alone, as the program's single check does (GetFileAttributesExW), on
// `threads` threads taking `batch` locations at a time. How many were found.
std::size_t BareChecks(const std::vector<std::wstring>& locations, unsigned threads,
                       std::size_t batch = 1);
// Lists each folder (FindFirstFileExW, FindExInfoBasic, FIND_FIRST_EX_LARGE_FETCH) on
// `threads` threads. How many entries they hold.
std::size_t BareListings(const std::vector<std::wstring>& folders, unsigned threads);
// Reads a file whole and splits it into lines with memchr. How many lines.
std::size_t BareRead(const std::wstring& path);

// The locations of the entries, and their folders once each, as the system's wide calls take
// them.
std::vector<std::wstring> LocationsOf(const std::vector<support::Entry>& entries);
std::vector<std::wstring> FoldersOf(const std::vector<support::Entry>& entries);

// A plain window of its own holding a bare report list at the main window's place and size.
class BareList {
  public:
    // `ownerData`: the rows stay with this object and the list asks for them (as the main
    // window's list does); otherwise a normal list holding its own.
    explicit BareList(bool ownerData);
    // Destroys the window: a normal list of many rows empties itself slowly under Wine (time
    // that grows with the square of its rows), so such a one is best left to the process's end.
    ~BareList();
    BareList(const BareList&) = delete;
    BareList& operator=(const BareList&) = delete;
    HWND List() const { return list_; }
    void Hide() { ShowWindow(frame_, SW_HIDE); }
    // Owner data: the rows are `entries`, set in one call, and drawn.
    void Show(const std::vector<support::Entry>& entries);
    // A normal list: each entry checked (GetFileAttributesExW) and inserted with drawing
    // stopped, one after another, as a list holding its own rows does. How many were found.
    std::size_t Load(const std::vector<support::Entry>& entries);
    void Clear();

  private:
    static LRESULT CALLBACK FrameProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND frame_ = nullptr;
    HWND list_ = nullptr;
    const std::vector<support::Entry>* rows_ = nullptr;
    std::wstring text_;
};

// What any program must do at least to put a file list on the clipboard as the copy does: the
// list, its text and the copy effect, each in a block of the system's memory (copies of ones
// built in advance), handed over.
void BareClipboard(const std::vector<unsigned char>& list, const std::vector<char16_t>& text,
                   HWND owner);

}  // namespace sonvista::bench
