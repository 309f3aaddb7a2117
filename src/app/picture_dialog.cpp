/*
 * Builds a Help dialog from a layout: its window with the caption, a text label, a picture loaded
 * from the program's resources, and an OK button; the destructor destroys the window.
 */
#include "app/picture_dialog.h"

#include "res/resource.h"
#include "ui/application.h"

PictureDialog::PictureDialog(const PictureDialogLayout& layout, const char* caption,
                             const char* text, const PictureResource& picture) {
    CreateHandle(
        sonvista::ui::TFormParams::Dialog(caption, layout.ClientWidth, layout.ClientHeight));

    Text.Create(*this, layout.Text, text);
    Picture.Create(*this, layout.Picture);
    const HANDLE image = LoadImageA(sonvista::ui::Application.Instance(), picture.Name,
                                    picture.Type, picture.Size, picture.Size, 0);
    // Any type other than IMAGE_ICON is loaded and shown as a bitmap.
    if (picture.Type == IMAGE_ICON) {
        Picture.SetIcon(sonvista::win::OwnedIcon(static_cast<HICON>(image)));
    } else {
        Picture.SetBitmap(sonvista::win::OwnedBitmap(static_cast<HBITMAP>(image)));
    }
    OkButton.Create(*this, layout.OkButton, IDB_OKGLYPH);
}

PictureDialog::~PictureDialog() {
    DestroyHandle();
}
