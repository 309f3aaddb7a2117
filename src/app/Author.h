// The Author dialog: the author's name beside a portrait.
#pragma once

#include "app/PictureDialog.h"

class TForm2 : public TPictureDialog {
  public:
    TForm2();
};

extern TForm2* Form2;
