// The Help dialogs' common form: a picture, one line of text and OK. About and Author differ
// only in what they pass in.
#pragma once

#include <windows.h>

#include "ui/forms.h"
#include "ui/stdctrls.h"

// Where everything goes, at 96 pixels per inch. Left and Top are never used: the main window
// centres the dialog over itself before it shows it.
struct TPictureDialogLayout {
    int Left;
    int Top;
    int ClientWidth;
    int ClientHeight;
    sonvista::ui::TBounds Label1;
    sonvista::ui::TBounds Image1;
    sonvista::ui::TBounds BitBtn1;
};

// A picture from the program's resources: an icon or a bitmap (IMAGE_ICON or IMAGE_BITMAP),
// loaded at Size x Size pixels, or at its own size when Size is 0.
struct TPictureResource {
    UINT Type;
    const char* Name;
    int Size;
};

class TPictureDialog : public sonvista::ui::TForm {
  public:
    TPictureDialog(const TPictureDialogLayout& layout, const char* caption, const char* text,
                   const TPictureResource& picture);
    ~TPictureDialog() override;

    sonvista::ui::TLabel Label1;
    sonvista::ui::TImage Image1;
    sonvista::ui::TBitBtn BitBtn1;
};
