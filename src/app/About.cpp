#include "app/About.h"

#include "res/version.h"

TForm1* Form1 = nullptr;

namespace {

constexpr TPictureDialogLayout kLayout{
    .Left = 386,
    .Top = 321,
    .ClientWidth = 340,
    .ClientHeight = 103,
    .Label1 = {112, 34, 140, 13},
    .Image1 = {24, 24, 41, 41},
    .BitBtn1 = {136, 67, 75, 25},
};
// The program's icon, drawn at its own size.
constexpr TPictureResource kPicture{IMAGE_ICON, "MAINICON", 32};

}  // namespace

// "betta" is the label's own spelling and stays as it is.
TForm1::TForm1()
    : TPictureDialog(kLayout, "About", "Sonvista v " SONVISTA_VERSION_STRING ". - betta",
                     kPicture) {}
