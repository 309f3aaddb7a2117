#include "app/About.h"

#include "res/version.h"

TForm1* Form1 = nullptr;

namespace {

// Where the form would open (never used: it is centred), its client size, then Label1, Image1 and
// BitBtn1.
constexpr TPictureDialogLayout kLayout{
    386, 321, 340, 103, {112, 34, 140, 13}, {24, 24, 41, 41}, {136, 67, 75, 25}};
// The program's icon, drawn at its own size.
constexpr TPictureResource kPicture{IMAGE_ICON, "MAINICON", 32};

}  // namespace

// "betta" is the label's own spelling and stays as it is.
TForm1::TForm1()
    : TPictureDialog(kLayout, "About", "Sonvista v " SONVISTA_VERSION_STRING ". - betta",
                     kPicture) {}
