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

sonvista_wine_arch "${SONVISTA_WINE_ARCH:-win64}"
