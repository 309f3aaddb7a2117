// Dragging the program's file list out of its window, through OLE: the data object the drop
// target reads, the drop source that ends the drag, and the drag itself.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <objidl.h>

#include "platform/clipboard.h"
#include "platform/handles.h"

namespace sonvista::win {

// OLE on the calling thread for as long as this lives: drags need it.
class OleSession {
  public:
    OleSession() noexcept : ok_(SUCCEEDED(OleInitialize(nullptr))) {}
    ~OleSession() {
        if (ok_) OleUninitialize();
    }
    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;

  private:
    bool ok_;
};

// A data object that holds the blocks of a copy: GetData gives a copy of each in TYMED_HGLOBAL,
// in the content aspect, as CF_HDROP, CF_UNICODETEXT and "Preferred DropEffect"; a copy of
// streams alone offers its text only. Any other HGLOBAL data a drop target or the drag-image
// helper sets on it is kept and given back the same way; the copy's formats are never set.
OwnedCom<IDataObject> CreateFileListObject(FileListBlocks blocks);

// Drags the blocks out of `own` (the program's window), offering copy or link and never move:
// the program does not own the files. `image` (the list's picture of the rows, perhaps null)
// is shown beside the pointer, `hotspot` being the pointer's place on it, where the shell can.
// While the drag lasts the window takes no dropped files, and letting go over it drops
// nothing. Returns the effect the drop target reports: DROPEFFECT_NONE when nothing was
// dropped.
DWORD DragFileList(HWND own, FileListBlocks blocks, HIMAGELIST image, POINT hotspot);

}  // namespace sonvista::win
