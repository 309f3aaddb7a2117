// The program's version, for the resource script's version record and the About dialog.
// Written once more where no header reaches: the manifest (Sonvista.manifest) and the README.
#pragma once

#define SONVISTA_VERSION_MAJOR 1
#define SONVISTA_VERSION_MINOR 0
#define SONVISTA_VERSION_PATCH 0
#define SONVISTA_VERSION_BUILD 8

// The same number as text; the resource compiler cannot build it from the numbers above.
#define SONVISTA_VERSION_STRING "1.0.0.8"
