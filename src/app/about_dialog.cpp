#include "app/about_dialog.h"

#include "res/version.h"

AboutDialog* TheAboutDialog = nullptr;

namespace {

// The client size, then the text, the picture and OK.
constexpr PictureDialogLayout kLayout{
    340, 103, {112, 34, 140, 13}, {24, 24, 41, 41}, {136, 67, 75, 25}};
// The program's icon, drawn at its own size.
constexpr PictureResource kPicture{IMAGE_ICON, "MAINICON", 32};

}  // namespace

// "betta" is the label's own spelling and stays as it is.
AboutDialog::AboutDialog()
    : PictureDialog(kLayout, "About", "Sonvista v " SONVISTA_VERSION_STRING ". - betta", kPicture) {
}
