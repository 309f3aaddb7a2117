// What a copy hands over, in global memory and on the clipboard.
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

// The registered format "Preferred DropEffect": the effect a paste is to have, a DWORD.
UINT PreferredDropEffectFormat();

// What a copy puts on the clipboard and a drag carries, each block in memory of its own as
// BuildDropBlock allocates it: the file list (CF_HDROP), the paths as text (CF_UNICODETEXT,
// ended by a zero unit), and DROPEFFECT_COPY as the "Preferred DropEffect", so that a paste
// copies and never moves. Rows that name no file (streams and devices only) give the text
// alone: no file list and no effect, since an empty file list is none.
struct FileListBlocks {
    OwnedGlobal files;
    OwnedGlobal text;
    OwnedGlobal effect;

    // The text is there, and the file list with its effect or neither.
    explicit operator bool() const noexcept { return text && !files == !effect; }
};

// The blocks for a staged file list and its text (without a terminator): the text alone when
// no file is staged; empty when any of them cannot be allocated. The copy and the drag both
// take theirs from here.
FileListBlocks BuildFileListBlocks(std::span<const char16_t> files, std::span<const char16_t> text);

// A copy of a block of global memory, allocated as BuildDropBlock allocates; null when it cannot
// be allocated.
HGLOBAL DuplicateBlock(HGLOBAL block);

// The first file of a file list (a drop), or empty when it names none.
std::wstring FirstDroppedFile(HDROP drop);

// The program's blocks on the clipboard: placed there, and taken off again when the program
// goes, unless anyone has changed the clipboard since.
class ClipboardFileList {
  public:
    // Empties the clipboard and places the blocks there, owned by `owner`. A block the
    // clipboard does not take is freed here.
    void Place(HWND owner, FileListBlocks blocks);
    // Empties the clipboard if it still holds what Place put there and nothing else.
    void TakeBack(HWND owner);

  private:
    // Whether the last Place placed any block, and the clipboard's sequence number right after.
    bool placed_ = false;
    DWORD sequence_ = 0;
};

}  // namespace sonvista::win
