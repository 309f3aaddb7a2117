#!/usr/bin/env bash
# Makes docs/screenshot.png as a newcomer first sees Sonvista: ./run on a bare Xvfb (no window
# manager), so inside a Wine virtual desktop with the sample loaded; the main window is cut out
# of the screen at its place and size at 96 DPI (240,180, 605x427).
# Usage: docs/screenshot.sh [OUT.png]   (default docs/screenshot.png; takes as long as ./run)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/screenshot.png}")
work=$(mktemp -d "${TMPDIR:-/tmp}/sonvista-shot.XXXXXX")

. cmake/wine-env.sh
cleanup() {
    sonvista_wine_stop win64
    sonvista_xvfb_stop
    rm -rf "$work"
}
trap cleanup EXIT
if ! sonvista_xvfb_start "$work"; then
    cat "$work/xvfb.log" >&2
    echo "screenshot: Xvfb did not start" >&2
    exit 1
fi

./run >"$work/run.log" 2>&1 &
run=$!
# The window is up once the virtual desktop shows something other than its plain background
# where the window goes; then a moment for the rows and icons to be drawn.
for _ in $(seq 900); do
    if ! kill -0 "$run" 2>/dev/null; then
        cat "$work/run.log" >&2
        echo "screenshot: ./run ended early" >&2
        exit 1
    fi
    if grep -q 'virtual desktop' "$work/run.log" && import -window root "$work/root.png" &&
        [ "$(/usr/bin/convert "$work/root.png" -crop 605x427+240+180 -format '%k' info:)" -gt 50 ]; then
        break
    fi
    sleep 1
done
sleep 3
import -window root "$work/root.png"
/usr/bin/convert "$work/root.png" -crop 605x427+240+180 +repage "$out"
cat "$work/run.log"
echo "screenshot: $out"
