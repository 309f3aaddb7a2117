#include "app/Author.h"

#include "res/resource.h"

TForm2* Form2 = nullptr;

namespace {

constexpr TPictureDialogLayout kLayout{
    .Left = 443,
    .Top = 310,
    .ClientWidth = 348,
    .ClientHeight = 103,
    .Label1 = {112, 40, 197, 13},
    .Image1 = {8, 8, 81, 89},
    .BitBtn1 = {149, 71, 75, 25},
};
// The portrait, drawn at its own size (74x85), unscaled.
const TPictureResource kPicture{IMAGE_BITMAP, MAKEINTRESOURCEA(IDB_PORTRAIT), 0};

}  // namespace

TForm2::TForm2() : TPictureDialog(kLayout, "Author", "Author: Kestrin.", kPicture) {}
