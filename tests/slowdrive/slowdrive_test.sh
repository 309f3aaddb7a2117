#!/usr/bin/env bash
# Runs slowdrive_test.exe under Wine (wine64 or 32-bit Wine, as its PE header asks) with drive
# T: mapped to a fresh slow folder, then takes the drive away again.
#   slowdrive_test.sh LIBRARY-BUILD-FOLDER slowdrive_test.exe
set -euo pipefail
. "$(dirname "$0")/../../cmake/wine-env.sh"
export SONVISTA_SLOWDRIVE_DIR=$1
exe=$2
sonvista_wine_arch "$(sonvista_pe_arch "$exe")"
[ -f "$WINEPREFIX/system.reg" ] || sonvista_wine_prefix

wait_ms=150
folder=$(mktemp -d)
trap 'sonvista_slow_drive_off t; rm -rf "$folder"' EXIT
mkdir "$folder/sub"
: >"$folder/a.txt"
: >"$folder/sub/b.txt"
sonvista_slow_drive t "$folder" "$wait_ms"
"$WINE" "$exe" 'T:\' "$wait_ms"
