#include "app/About.h"

#include "ui/application.h"

TForm1* Form1 = nullptr;

namespace {

using sonvista::ui::TBounds;

// The layout, at 96 pixels per inch.
constexpr int kFormLeft = 386;  // never used: the dialog is centred on the main window
constexpr int kFormTop = 321;
constexpr int kClientWidth = 340;
constexpr int kClientHeight = 103;
constexpr TBounds kLabel1{112, 34, 140, 13};
constexpr TBounds kImage1{24, 24, 41, 41};
constexpr TBounds kBitBtn1{136, 67, 75, 25};
constexpr int kIconSize = 32;  // the program's icon, drawn at its own size

}  // namespace

TForm1::TForm1() {
    CreateHandle(sonvista::ui::TFormParams::Dialog("About", kFormLeft, kFormTop, kClientWidth,
                                                   kClientHeight));

    Label1.Create(*this, kLabel1, "Sonvista v 1.0.0.8. - betta");
    Image1.Create(*this, kImage1);
    Image1.SetIcon(sonvista::win::OwnedIcon(static_cast<HICON>(LoadImageA(
        sonvista::ui::Application.Instance(), "MAINICON", IMAGE_ICON, kIconSize, kIconSize, 0))));
    BitBtn1.Create(*this, kBitBtn1, sonvista::ui::TBitBtnKind::bkOK);
}

TForm1::~TForm1() {
    DestroyHandle();
}
