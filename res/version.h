// The program's version: the one place it is written. Read by the resource script and the code.
#pragma once

#define SONVISTA_VERSION_MAJOR 1
#define SONVISTA_VERSION_MINOR 0
#define SONVISTA_VERSION_PATCH 0
#define SONVISTA_VERSION_BUILD 8

// The same number as text; the resource compiler cannot build it from the numbers above.
#define SONVISTA_VERSION_STRING "1.0.0.8"
