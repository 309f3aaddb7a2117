#include "app/Author.h"

#include "res/resource.h"

TForm2* Form2 = nullptr;

namespace {

// Where the form would open (never used: it is centred), its client size, then Label1, Image1 and
// BitBtn1.
constexpr TPictureDialogLayout kLayout{
    443, 310, 348, 103, {112, 40, 197, 13}, {8, 8, 81, 89}, {149, 71, 75, 25}};
// The portrait, drawn at its own size (74x85), unscaled.
const TPictureResource kPicture{IMAGE_BITMAP, MAKEINTRESOURCEA(IDB_PORTRAIT), 0};

}  // namespace

TForm2::TForm2() : TPictureDialog(kLayout, "Author", "Author: Kestrin.", kPicture) {}
