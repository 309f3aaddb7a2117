# Sourced by the scripts that run Windows programs under wine64: one prefix for all of them.
export WINEPREFIX="${SONVISTA_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/sonvista/wineprefix}"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

# Creates the prefix once and gives it the fonts Debian's Wine does not find by itself.
sonvista_wine_prefix() {
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$(dirname "$WINEPREFIX")"
        "$WINE64" wineboot -i </dev/null >/dev/null 2>&1
        "$WINESERVER" -w
    fi
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
}
