#!/usr/bin/env bash
# Runs slowdrive_test.exe under wine64 with drive T: mapped to a fresh slow folder.
#   slowdrive_test.sh BUILD-FOLDER-OF-THE-LIBRARY slowdrive_test.exe
set -euo pipefail
. "$(dirname "$0")/../../cmake/wine-env.sh"
export SONVISTA_SLOWDRIVE_DIR=$1
exe=$2
sonvista_wine_arch win64
[ -f "$WINEPREFIX/system.reg" ] || sonvista_wine_prefix

wait_ms=150
folder=$(mktemp -d)
trap 'sonvista_slow_drive_off t; rm -rf "$folder"' EXIT
mkdir "$folder/sub"
: >"$folder/a.txt"
: >"$folder/sub/b.txt"
sonvista_slow_drive t "$folder" "$wait_ms"
"$WINE" "$exe" 'T:\' "$wait_ms"
