// The About dialog: the program's name and version beside its icon.
#pragma once

#include "app/PictureDialog.h"

class TForm1 : public TPictureDialog {
  public:
    TForm1();
};

extern TForm1* Form1;
