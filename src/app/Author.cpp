#include "app/Author.h"

#include "res/resource.h"
#include "ui/application.h"

TForm2* Form2 = nullptr;

namespace {

using sonvista::ui::TBounds;

// The layout, at 96 pixels per inch.
constexpr int kFormLeft = 443;  // never used: the dialog is centred on the main window
constexpr int kFormTop = 310;
constexpr int kClientWidth = 348;
constexpr int kClientHeight = 103;
constexpr TBounds kLabel1{112, 40, 197, 13};
constexpr TBounds kImage1{8, 8, 81, 89};
constexpr TBounds kBitBtn1{149, 71, 75, 25};

}  // namespace

TForm2::TForm2() {
    CreateHandle(sonvista::ui::TFormParams::Dialog("Author", kFormLeft, kFormTop, kClientWidth,
                                                   kClientHeight));

    Label1.Create(*this, kLabel1, "Author: Kestrin.");
    Image1.Create(*this, kImage1);
    // The portrait is drawn at its own size (74x85), unscaled.
    Image1.SetBitmap(sonvista::win::OwnedBitmap(
        static_cast<HBITMAP>(LoadImageA(sonvista::ui::Application.Instance(),
                                        MAKEINTRESOURCEA(IDB_PORTRAIT), IMAGE_BITMAP, 0, 0, 0))));
    BitBtn1.Create(*this, kBitBtn1, sonvista::ui::TBitBtnKind::bkOK);
}

TForm2::~TForm2() {
    DestroyHandle();
}
