// The PLS playlist of Winamp and internet radio: an INI file whose `FileN=` lines give the
// locations and `TitleN=` lines the names. Keys are matched in any case and N is any positive
// number; the entries are listed in order of N. Every other line (`[playlist]`,
// `NumberOfEntries=`, `LengthN=`, `Version=`, blank lines) is ignored, and so is a title
// without a file. Lines end at CR, LF or CR LF; the text is read as an M3U playlist's is (see
// text.h). Portable: the bytes come in through ByteSource.
#pragma once

#include <functional>
#include <string_view>

#include "core/entry_reader.h"

namespace sonvista {

// Reads `source` (the text as PlaylistText gives it) to its end and closes it, then gives the
// entries in order of N through entry(), until it returns false.
void ScanPls(ByteSource& source, PlaylistState& state, const std::function<bool()>& entry);

using PlsReader = TextReader<ScanPls>;

}  // namespace sonvista
