// The copy's file list in global memory, and on the clipboard.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <span>
#include <string>

#include "platform/handles.h"

namespace sonvista::win {

// The CF_HDROP block for the staged locations (UTF-16, each followed by a zero unit), in
// GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE) memory; null when it cannot be
// allocated.
HGLOBAL BuildDropBlock(std::span<const char16_t> staged);

// The first file of a file list (a drop), or empty when it names none.
std::wstring FirstDroppedFile(HDROP drop);

// The program's file list on the clipboard: placed there as CF_HDROP, and taken off again when
// the program goes, unless anyone has changed the clipboard since.
class ClipboardFileList {
  public:
    // Empties the clipboard and places `block` there, owned by `owner`. A block the clipboard
    // does not take is freed here.
    void Place(HWND owner, OwnedGlobal block);
    // Empties the clipboard if it still holds what Place put there and nothing else.
    void TakeBack(HWND owner);

  private:
    // Whether the last Place placed its block, and the clipboard's sequence number right after.
    bool placed_ = false;
    DWORD sequence_ = 0;
};

}  // namespace sonvista::win
