#!/usr/bin/env bash
# Runs one Windows program under wine64 (ctest's emulator for the x86_64 build).
. "$(dirname "$0")/wine-env.sh"
[ -f "$WINEPREFIX/system.reg" ] || sonvista_wine_prefix
exec "$WINE64" "$@"
