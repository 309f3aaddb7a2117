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

# ---- The slow drive (tests/slowdrive/slowdrive.c): a drive letter whose every file test waits.
#
#   sonvista_slow_drive LETTER FOLDER MS   maps LETTER: in the current WINEPREFIX to the Unix
#       FOLDER and exports LD_PRELOAD, SONVISTA_SLOW_DIR and SONVISTA_SLOW_MS, so that in every
#       Wine process started afterwards each file-status, open and folder-open call under FOLDER
#       (through the drive, or through Z:) first waits MS milliseconds (fractions allowed)
#   sonvista_slow_drive_off LETTER         takes the drive away and the settings back
#
# It works for both sides, wine64 and 32-bit Wine (under qemu-i386). The library comes from
# either Windows build ("cmake --build build/x86_64 --target slowdrive" builds its 64-bit and
# 32-bit copies), or SONVISTA_SLOWDRIVE_DIR names the build folder (tests/slowdrive) that holds
# it. Wine passes the settings on to the processes it starts itself (CreateProcess), and the
# library waits in no wineserver, so a server already running does not need a restart. The
# settings reach every Linux program started from this shell until sonvista_slow_drive_off;
# use a subshell to keep them to one run.
sonvista_root_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

sonvista_slow_drive() {  # LETTER FOLDER MS
    local letter=${1:-} folder=${2:-} ms=${3:-}
    letter=${letter%:}
    letter=${letter,,}
    local build=${SONVISTA_BUILD:-$sonvista_root_dir/build}
    local dir=${SONVISTA_SLOWDRIVE_DIR:-$build/x86_64/tests/slowdrive}
    [ -n "${SONVISTA_SLOWDRIVE_DIR:-}" ] || [ -d "$dir" ] || dir=$build/i686/tests/slowdrive
    # C: and Z: are the prefix's own.
    if [[ ! $letter =~ ^[abd-y]$ || $folder != /* || ! $ms =~ ^[0-9]*\.?[0-9]+$ ]]; then
        echo "usage: sonvista_slow_drive LETTER /absolute/folder MILLISECONDS (not C: or Z:)" >&2
        return 1
    fi
    [ -d "$folder" ] || { echo "sonvista_slow_drive: no folder $folder" >&2; return 1; }
    local lib
    for lib in x86_64-linux-gnu i386-linux-gnu; do
        if [ ! -f "$dir/lib/$lib/slowdrive.so" ]; then
            echo "sonvista_slow_drive: no $dir/lib/$lib/slowdrive.so; build the target slowdrive" >&2
            return 1
        fi
    done
    mkdir -p "$WINEPREFIX/dosdevices" &&
        ln -sfn "$folder" "$WINEPREFIX/dosdevices/$letter:" || return 1
    sonvista_slow_drive_unload
    # The Linux loader puts each process's own library folder for $LIB: 32-bit Wine takes
    # lib/i386-linux-gnu/slowdrive.so, wine64 and wineserver64 lib/x86_64-linux-gnu.
    export LD_PRELOAD="${LD_PRELOAD:+$LD_PRELOAD }$dir/\$LIB/slowdrive.so"
    export SONVISTA_SLOW_DIR=$folder SONVISTA_SLOW_MS=$ms
}

sonvista_slow_drive_off() {  # LETTER
    local letter=${1:-}
    letter=${letter%:}
    letter=${letter,,}
    [[ $letter =~ ^[abd-y]$ ]] || { echo "usage: sonvista_slow_drive_off LETTER" >&2; return 1; }
    rm -f "$WINEPREFIX/dosdevices/$letter:"
    sonvista_slow_drive_unload
}

# Takes the library out of LD_PRELOAD (unset when nothing else is left) and the settings away.
sonvista_slow_drive_unload() {
    local kept=() entry entries
    IFS=$' :' read -r -a entries <<<"${LD_PRELOAD:-}"
    for entry in "${entries[@]}"; do
        [[ $entry == */slowdrive.so ]] || kept+=("$entry")
    done
    if [ ${#kept[@]} -gt 0 ]; then export LD_PRELOAD="${kept[*]}"; else unset LD_PRELOAD; fi
    unset SONVISTA_SLOW_DIR SONVISTA_SLOW_MS
}

sonvista_wine_arch "${SONVISTA_WINE_ARCH:-win64}"
