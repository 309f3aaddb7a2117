// The About dialog: the program's name and version beside its icon.
#pragma once

#include "ui/forms.h"
#include "ui/stdctrls.h"

class TForm1 : public sonvista::ui::TForm {
  public:
    TForm1();
    ~TForm1() override;

    sonvista::ui::TLabel Label1;
    sonvista::ui::TImage Image1;
    sonvista::ui::TBitBtn BitBtn1;
};

extern TForm1* Form1;
