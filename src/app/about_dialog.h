// The About dialog: the program's name and version beside its icon.
#pragma once

#include "app/picture_dialog.h"

class AboutDialog : public PictureDialog {
  public:
    AboutDialog();
};

extern AboutDialog* TheAboutDialog;
