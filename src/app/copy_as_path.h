// The text Copy as path puts on the clipboard, as Explorer's command of that name gives it.
// Portable: the window hands it the rows and the resolver of full paths.
#pragma once

#include <string>

#include "core/dropfiles.h"
#include "core/row_view.h"
#include "core/selection.h"
#include "core/store.h"

namespace sonvista::app {

// The selected rows (view positions) in the view's order, one line each, joined by CR LF with
// no line end after the last: a row's file as its full path in double quotes; a stream or a
// device as the row lists it, without quotes.
std::u16string PathsText(const PlaylistStore& store, const RowView& view,
                         const SelectedRows& selection, PathResolver& resolver);

}  // namespace sonvista::app
