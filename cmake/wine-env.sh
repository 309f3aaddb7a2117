# Sourced by the scripts that run Windows programs under Wine. A 64-bit program runs under
# wine64 in a win64 prefix; a 32-bit one under 32-bit Wine in a win32 prefix beside it. This
# machine runs no 32-bit code itself: qemu-i386 translates it, started by the kernel for every
# i386 executable (binfmt_misc, set up by scripts/setup-debian.sh), and the server that 32-bit
# Wine talks to is the native wineserver64.
#
# SONVISTA_WINE_ARCH (win64 by default, or win32) picks the side when this file is sourced;
# sonvista_wine_arch switches later. Both sides share one base, SONVISTA_WINEPREFIX: the win32
# prefix is "<base>-win32".
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
WINE64=/usr/lib/wine/wine64
WINE32=/usr/lib/wine/wine

# Sets WINEARCH, WINEPREFIX, WINE (the loader) and WINESERVER for one side.
sonvista_wine_arch() {  # win64|win32
    local base="${SONVISTA_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/sonvista/wineprefix}"
    case "$1" in
        win64)
            export WINEARCH=win64 WINEPREFIX="$base"
            WINE=$WINE64
            WINESERVER=/usr/lib/wine/wineserver
            export -n WINESERVER
            ;;
        win32)
            # The loader starts the server named here when none runs; a 32-bit one would run
            # under qemu too.
            export WINEARCH=win32 WINEPREFIX="$base-win32"
            export WINESERVER=/usr/lib/wine/wineserver64
            WINE=$WINE32
            ;;
        *)
            echo "wine-env.sh: unknown Wine architecture '$1' (win64 or win32)" >&2
            return 1
            ;;
    esac
}

# Prints win64 or win32 for a Windows executable, from the machine field of its PE header.
sonvista_pe_arch() {  # file.exe
    local pe machine
    pe=$(od -An -t u4 -j 60 -N 4 "$1" 2>/dev/null | tr -d ' ') || return 1
    [ -n "$pe" ] || return 1
    [ "$(od -An -c -j "$pe" -N 4 "$1" 2>/dev/null | tr -d ' ')" = 'PE\0\0' ] || return 1
    machine=$(od -An -t x2 -j $((pe + 4)) -N 2 "$1" | tr -d ' ')
    case "$machine" in
        8664) echo win64 ;;
        014c) echo win32 ;;
        *) return 1 ;;
    esac
}

# Creates the prefix once and gives it the fonts Debian's Wine does not find by itself.
sonvista_wine_prefix() {
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$(dirname "$WINEPREFIX")"
        "$WINE" wineboot -i </dev/null >/dev/null 2>&1
        "$WINESERVER" -w
    fi
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
}

# Stops the Wine servers of the sides named (both by default), and every Wine process of their
# prefixes with them, and waits until they are gone; the caller's side stays as it was.
sonvista_wine_stop() (  # [win64|win32 ...]
    [ $# -gt 0 ] || set -- win64 win32
    for side in "$@"; do
        sonvista_wine_arch "$side"
        timeout 30 "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
        timeout 30 "$WINESERVER" -w </dev/null >/dev/null 2>&1 || true
    done
)

# Starts a private X server: it picks a free display itself, listens on no TCP port and logs to
# DIR/xvfb.log. Exports DISPLAY and keeps the server's process in SONVISTA_XVFB_PID; false when
# no display came within ten seconds.
sonvista_xvfb_start() {  # DIR
    local fd
    exec {fd}>"$1/display"
    Xvfb -displayfd "$fd" -nolisten tcp -screen 0 1024x768x24 >"$1/xvfb.log" 2>&1 &
    SONVISTA_XVFB_PID=$!
    exec {fd}>&-
    for _ in $(seq 200); do
        grep -q '^[0-9]' "$1/display" 2>/dev/null && break
        sleep 0.05
    done
    grep -q '^[0-9]' "$1/display" || return 1
    export DISPLAY=":$(head -n1 "$1/display")"
}

# Stops the X server sonvista_xvfb_start started, if any. Stop Wine first: its processes hold
# the display.
sonvista_xvfb_stop() {
    [ -n "${SONVISTA_XVFB_PID:-}" ] || return 0
    kill "$SONVISTA_XVFB_PID" 2>/dev/null || true
    wait "$SONVISTA_XVFB_PID" 2>/dev/null || true
    SONVISTA_XVFB_PID=
}

sonvista_wine_arch "${SONVISTA_WINE_ARCH:-win64}"
