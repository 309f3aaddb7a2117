// The Help dialogs' common form: a picture, one line of text and OK. About and Author differ
// only in what they pass in.
#pragma once

#include <windows.h>

#include "ui/forms.h"
#include "ui/stdctrls.h"

// Where everything goes, at 96 pixels per inch. The main window centres the dialog over itself
// before it shows it.
struct PictureDialogLayout {
    int ClientWidth;
    int ClientHeight;
    sonvista::ui::TBounds Text;
    sonvista::ui::TBounds Picture;
    sonvista::ui::TBounds OkButton;
};

// A picture from the program's resources: an icon or a bitmap (IMAGE_ICON or IMAGE_BITMAP),
// loaded at Size x Size pixels, or at its own size when Size is 0.
struct PictureResource {
    UINT Type;
    const char* Name;
    int Size;
};

class PictureDialog : public sonvista::ui::TForm {
  public:
    PictureDialog(const PictureDialogLayout& layout, const char* caption, const char* text,
                  const PictureResource& picture);
    ~PictureDialog() override;

    sonvista::ui::TLabel Text;
    sonvista::ui::TImage Picture;
    sonvista::ui::TBitBtn OkButton;
};
