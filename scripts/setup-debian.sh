#!/usr/bin/env bash
# Installs what Sonvista needs to build, run and test on Debian 12 (amd64), as root.
# Only 64-bit Wine: this kind of machine cannot execute 32-bit code, so the 32-bit build is
# compiled but never run here.
set -euo pipefail

packages=(
    cmake ninja-build make file
    g++ googletest clang-14 libclang-rt-14-dev
    g++-mingw-w64-x86-64 g++-mingw-w64-i686 mingw-w64-tools
    wine wine64 fonts-wine
    xvfb xdotool imagemagick x11-apps x11-utils
    locales python3
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup: missing packages: ${missing[*]}; run as root (or install them with apt-get)" >&2
        exit 1
    fi
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The code page tests run Wine under these locales, which glibc must know: ru_RU.UTF-8 gives
# the Cyrillic code page 1251, ja_JP.UTF-8 the Japanese double-byte code page 932.
for wanted in ru_RU ja_JP; do
    locale -a 2>/dev/null | grep -qi "^$wanted\.utf8$" && continue
    if [ "$(id -u)" -eq 0 ]; then
        sed -i "s/^# *$wanted.UTF-8 UTF-8/$wanted.UTF-8 UTF-8/" /etc/locale.gen
        grep -q "^$wanted.UTF-8 UTF-8" /etc/locale.gen || echo "$wanted.UTF-8 UTF-8" >>/etc/locale.gen
        locale-gen >/dev/null
    else
        echo "setup: the $wanted.UTF-8 locale is missing; its code page tests will fail" >&2
    fi
done
