// The Author dialog: the author's name beside a portrait.
#pragma once

#include "app/picture_dialog.h"

class AuthorDialog : public PictureDialog {
  public:
    AuthorDialog();
};

extern AuthorDialog* TheAuthorDialog;
