#include "app/author_dialog.h"

#include "res/resource.h"

AuthorDialog* TheAuthorDialog = nullptr;

namespace {

// The client size, then the text, the picture and OK.
constexpr PictureDialogLayout kLayout{
    348, 103, {112, 40, 197, 13}, {8, 8, 81, 89}, {149, 71, 75, 25}};
// The portrait, drawn at its own size (74x85), unscaled.
const PictureResource kPicture{IMAGE_BITMAP, MAKEINTRESOURCEA(IDB_PORTRAIT), 0};

}  // namespace

AuthorDialog::AuthorDialog() : PictureDialog(kLayout, "Author", "Author: Kestrin.", kPicture) {}
