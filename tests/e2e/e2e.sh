#!/usr/bin/env bash
# End-to-end run of Sonvista.exe: a private Xvfb, a Wine virtual desktop on it, and the driver
# inside that desktop. The driver starts the program for each scenario and prints PASS/FAIL
# lines and "N passed, N failed"; this script exits with the driver's verdict.
#
# Usage: e2e.sh DRIVER.exe Sonvista.exe [--dpi N] [--locale NAME] [--shot FILE] SCENARIO...
#   --dpi N        run at N pixels per inch (HKCU\Control Panel\Desktop LogPixels; reset after)
#   --locale NAME  run Wine under LC_ALL=NAME (ru_RU.UTF-8 gives the ANSI code page 1251)
#   --shot FILE    where the screenshot scenario writes its PNG
#   --slow-drive MS N  a drive S: whose every file call waits MS milliseconds, holding N empty
#                  files \dNNNN\NNNNNNN.mp3, three to a folder, too few for a folder to be
#                  listed for them: each is checked alone (tests/slowdrive)
# The driver and the program are both 64-bit (run under wine64) or both 32-bit (run under 32-bit
# Wine through qemu-i386, see cmake/wine-env.sh).
# Environment: SONVISTA_WINEPREFIX (see cmake/wine-env.sh); the e2e prefix is its sibling
# "<prefix>-e2e" unless SONVISTA_E2E_WINEPREFIX names one (for 32-bit, with "-win32" after it).
# SONVISTA_E2E_TIMEOUT bounds the run (seconds, default 170; the driver alone
# SONVISTA_E2E_RUN_TIMEOUT, default 120); SONVISTA_E2E_TIME_SCALE multiplies both (default 1).
set -u

# The whole run has a hard limit: the script re-runs itself under timeout once.
if [ -z "${SONVISTA_E2E_UNDER_TIMEOUT:-}" ]; then
    export SONVISTA_E2E_UNDER_TIMEOUT=1
    scale=${SONVISTA_E2E_TIME_SCALE:-1}
    export SONVISTA_E2E_RUN_TIMEOUT=$((${SONVISTA_E2E_RUN_TIMEOUT:-120} * scale))
    exec timeout -k 10 $((${SONVISTA_E2E_TIMEOUT:-170} * scale)) "$0" "$@"
fi

if [ $# -lt 3 ]; then
    echo "usage: $0 DRIVER.exe Sonvista.exe [--dpi N] [--locale NAME] [--shot FILE] SCENARIO..." >&2
    exit 2
fi
driver=$(realpath "$1")
target=$(realpath "$2")
shift 2
dpi=96
locale=
shot=
slow_ms=
slow_files=
while [ $# -gt 0 ]; do
    case "$1" in
        --dpi) dpi=$2; shift 2 ;;
        --locale) locale=$2; shift 2 ;;
        --shot) shot=$(realpath -m "$2"); shift 2 ;;
        --slow-drive) slow_ms=$2; slow_files=$3; shift 3 ;;
        *) break ;;
    esac
done
scenarios=("$@")

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../cmake/wine-env.sh"
export SONVISTA_WINEPREFIX="${SONVISTA_E2E_WINEPREFIX:-$WINEPREFIX-e2e}"
unset DISPLAY

# Both executables decide the side: wine64 and its prefix, or 32-bit Wine and its own.
arch=$(sonvista_pe_arch "$target")
if [ -z "$arch" ] || [ "$(sonvista_pe_arch "$driver")" != "$arch" ]; then
    echo "FAIL e2e.sh: $driver and $target are not Windows programs for the same machine"
    echo "0 passed, 1 failed"
    exit 1
fi
export SONVISTA_WINE_ARCH=$arch
sonvista_wine_arch "$arch"

winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

work=$(mktemp -d "${TMPDIR:-/tmp}/sonvista-e2e.XXXXXX")
dpi_changed=
cleanup() {
    local status=$?
    trap - EXIT TERM INT HUP
    if [ -n "$dpi_changed" ]; then
        timeout 30 "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
            /d 96 /f </dev/null >/dev/null 2>&1
    fi
    sonvista_wine_stop "$arch"
    sonvista_xvfb_stop
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'echo "FAIL e2e.sh: interrupted or out of time"; exit 124' TERM INT HUP

fail() {
    echo "FAIL e2e.sh: $*"
    echo "0 passed, 1 failed"
    exit 1
}

# A locale that gives Wine another ANSI code page must exist in glibc, or Wine garbles names.
if [ -n "$locale" ]; then
    wanted=$(printf '%s' "$locale" | tr 'A-Z' 'a-z' | sed 's/utf-8$/utf8/')
    if ! locale -a 2>/dev/null | tr 'A-Z' 'a-z' | grep -qx "$wanted"; then
        if [ "$(id -u)" = 0 ] && [ -f /etc/locale.gen ] && command -v locale-gen >/dev/null; then
            sed -i "s/^# *\($locale .*\)/\1/" /etc/locale.gen
            grep -q "^$locale " /etc/locale.gen || echo "$locale ${locale#*.}" >>/etc/locale.gen
            timeout 60 locale-gen >/dev/null 2>&1
        fi
        locale -a 2>/dev/null | tr 'A-Z' 'a-z' | grep -qx "$wanted" ||
            fail "locale $locale is missing and could not be generated"
    fi
    export LC_ALL="$locale"
fi

sonvista_xvfb_start "$work" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

# The prefix: created once, then reused. A server left over from an earlier run goes first.
sonvista_wine_stop "$arch"
timeout 180 bash -c '. "$1"; sonvista_wine_prefix' _ "$here/../../cmake/wine-env.sh" ||
    fail "could not create the Wine prefix $WINEPREFIX"
# 32-bit Wine starts slowly under qemu: a client that starts the server itself may give up on it
# before it answers, so one persistent server serves the whole run (the cleanup stops it).
if [ "$arch" = win32 ]; then
    timeout 30 "$WINESERVER" -p </dev/null >/dev/null 2>&1 || fail "could not start $WINESERVER"
fi
timeout 60 "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    </dev/null >/dev/null 2>&1 || fail "could not set LogPixels to $dpi"
[ "$dpi" != 96 ] && dpi_changed=1

# The driver writes its own playlists; the folder starts empty.
rm -rf "$WINEPREFIX/drive_c/test"
mkdir -p "$WINEPREFIX/drive_c/test"

if [ -n "$slow_ms" ]; then
    # The files first: once the drive is set up, every program started here waits on them.
    mkdir -p "$work/slow"
    python3 - "$work/slow" "$slow_files" <<'PY' || fail "could not make the slow drive's files"
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    d = os.path.join(root, "d%04d" % (i // 3))
    if i % 3 == 0:
        os.makedirs(d, exist_ok=True)
    open(os.path.join(d, "%07d.mp3" % i), "w").close()
PY
    # The library: SONVISTA_SLOWDRIVE_DIR, set by the test's entry, or the default build's.
    sonvista_slow_drive s "$work/slow" "$slow_ms" || fail "could not set up the slow drive"
    export E2E_SLOW_DRIVE=S: E2E_SLOW_FILES="$slow_files"
fi

export TARGET_EXE; TARGET_EXE=$(winpath "$target")
export DRIVER_RESULT; DRIVER_RESULT=$(winpath "$work/result")
export PROBE_DIR="$work"
export E2E_DPI="$dpi"
export E2E_SHOT="$shot"
[ -n "$shot" ] && rm -f "$shot"

echo "e2e: DISPLAY=$DISPLAY WINEPREFIX=$WINEPREFIX dpi=$dpi${locale:+ locale=$locale}: ${scenarios[*]}"
start=$(date +%s)
# The driver runs inside a Wine virtual desktop; the program inherits it. The desktop wrapper
# always exits 0, so the verdict comes through DRIVER_RESULT.
timeout -k 5 "${SONVISTA_E2E_RUN_TIMEOUT:-120}" "$WINE" explorer /desktop=e2e,1024x768 \
    "$(winpath "$driver")" "${scenarios[@]}" </dev/null 2>>"$work/wine.log" | tr -d '\r' &
wait $!
echo "e2e: driver finished in $(($(date +%s) - start)) s"

if ! grep -q '^[01]' "$work/result" 2>/dev/null; then
    echo "--- wine stderr (last lines)"
    tail -n 30 "$work/wine.log"
    fail "the driver gave no verdict (crashed or timed out)"
fi
# A program that crashed stays in the debugger, alive to the driver: only Wine's report says so.
if grep -q '^wine: Unhandled' "$work/wine.log"; then
    echo "--- wine reported a crash"
    grep -A 40 -m 1 '^wine: Unhandled' "$work/wine.log"
    fail "a process crashed during the scenarios"
fi
exit "$(head -c1 "$work/result")"
