// Image lists filled from the program's bitmap resources.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "platform/handles.h"

namespace sonvista::ui {

class TImageList {
  public:
    void Create(int width, int height, UINT flags, int initial, int grow);
    // Appends the images of a bitmap resource, cut in pieces of the list's width. With a mask
    // colour, pixels of that colour are transparent.
    void AddBitmap(int resourceId, COLORREF maskColor = CLR_NONE);

    HIMAGELIST Handle() const noexcept { return list_.get(); }

  private:
    win::OwnedImageList list_;
};

}  // namespace sonvista::ui
