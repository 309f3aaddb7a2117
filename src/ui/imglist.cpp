/*
 * Builds an image list and appends images to it from the program's bitmap resources. Create must
 * run before AddBitmap. AddBitmap loads the bitmap and adds it either plainly or with a
 * transparent mask colour, and throws if the resource is missing or cannot be added. ImageList_Add
 * copies the pixels, so the bitmap is needed only during the call.
 */
#include "ui/imglist.h"

#include <string>

#include "ui/application.h"

namespace sonvista::ui {

void TImageList::Create(int width, int height, UINT flags, int initial, int grow) {
    list_.reset(ImageList_Create(width, height, flags, initial, grow));
    if (!list_) throw Exception("Error creating image list");
}

void TImageList::AddBitmap(int resourceId, COLORREF maskColor) {
    win::OwnedBitmap bitmap(static_cast<HBITMAP>(
        LoadImageA(Application.Instance(), MAKEINTRESOURCEA(resourceId), IMAGE_BITMAP, 0, 0, 0)));
    if (!bitmap) throw Exception("Resource " + std::to_string(resourceId) + " not found");
    const int added = maskColor == CLR_NONE
                          ? ImageList_Add(list_.get(), bitmap.get(), nullptr)
                          : ImageList_AddMasked(list_.get(), bitmap.get(), maskColor);
    if (added < 0) throw Exception("Failed to read ImageList data from stream");
}

}  // namespace sonvista::ui
