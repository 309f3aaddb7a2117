// The Author dialog: the author's name beside a portrait.
#pragma once

#include "ui/forms.h"
#include "ui/stdctrls.h"

class TForm2 : public sonvista::ui::TForm {
  public:
    TForm2();
    ~TForm2() override;

    sonvista::ui::TLabel Label1;
    sonvista::ui::TImage Image1;
    sonvista::ui::TBitBtn BitBtn1;
};

extern TForm2* Form2;
