#!/usr/bin/env bash
# Runs one Windows program under Wine (ctest's emulator for both Windows builds): under wine64
# or 32-bit Wine as its PE header asks.
. "$(dirname "$0")/wine-env.sh"
arch=$(sonvista_pe_arch "$1") || arch=win64
sonvista_wine_arch "$arch"
[ -f "$WINEPREFIX/system.reg" ] || sonvista_wine_prefix
exec "$WINE" "$@"
