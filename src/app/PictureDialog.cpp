/*
 * Builds a Help dialog from a layout, a caption, a text and a picture resource. The window handle
 * is made first because the label, the image and the OK button are created on it. The picture is
 * loaded from the program's resources and handed to the image as an owned icon or bitmap, and the
 * destructor destroys the handle.
 */
#include "app/PictureDialog.h"

#include "res/resource.h"
#include "ui/application.h"

TPictureDialog::TPictureDialog(const TPictureDialogLayout& layout, const char* caption,
                               const char* text, const TPictureResource& picture) {
    CreateHandle(sonvista::ui::TFormParams::Dialog(caption, layout.Left, layout.Top,
                                                   layout.ClientWidth, layout.ClientHeight));

    Label1.Create(*this, layout.Label1, text);
    Image1.Create(*this, layout.Image1);
    // A Size of 0 passes 0 for both width and height, which LoadImageA takes as the resource's own
    // size.
    const HANDLE image = LoadImageA(sonvista::ui::Application.Instance(), picture.Name,
                                    picture.Type, picture.Size, picture.Size, 0);
    if (picture.Type == IMAGE_ICON) {
        Image1.SetIcon(sonvista::win::OwnedIcon(static_cast<HICON>(image)));
    } else {
        Image1.SetBitmap(sonvista::win::OwnedBitmap(static_cast<HBITMAP>(image)));
    }
    BitBtn1.Create(*this, layout.BitBtn1, sonvista::ui::TBitBtnKind::bkOK, IDB_OKGLYPH);
}

TPictureDialog::~TPictureDialog() {
    DestroyHandle();
}
