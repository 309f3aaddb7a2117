#!/usr/bin/env bash
# Installs what Sonvista needs to build, run and test on Debian 12 (amd64), as root.
#
# The shipped program is 32-bit, and this kind of machine runs no 32-bit code: its kernel has
# no 32-bit support at all. So 32-bit Wine (wine32:i386) runs under qemu-user, which translates
# the code in user space. qemu-user must be at least 8.1 (7.2, Debian 12's own, takes about 45 s
# of CPU to start each Wine process and never finishes a wineboot), so it comes from
# bookworm-backports, on the same mirror as the machine's own Debian source. Wine starts its
# helper processes with a plain exec, so the kernel must hand i386 ELF files to qemu itself:
# binfmt_misc is mounted and qemu-i386 registered for them.
#
# Every step that fails says which, and the script stops: the 32-bit tests are never skipped.
set -euo pipefail

fail() {
    echo "setup: FAILED: $*" >&2
    exit 1
}

need_root() {  # what
    [ "$(id -u)" -eq 0 ] || fail "$1 needs root; run as root"
}

installed() {  # package
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

export DEBIAN_FRONTEND=noninteractive
apt_updated=
apt_update() {
    [ -n "$apt_updated" ] && return
    apt-get update -qq || fail "apt-get update"
    apt_updated=1
}

# gcc-multilib: the 32-bit copy of the slow drive's Linux library (tests/slowdrive), which 32-bit
# Wine preloads.
packages=(
    cmake ninja-build make file
    g++ gcc-multilib googletest clang-14 libclang-rt-14-dev
    g++-mingw-w64-x86-64 g++-mingw-w64-i686 mingw-w64-tools
    wine wine64 fonts-wine wine32:i386
    xvfb xdotool imagemagick x11-apps x11-utils
    locales python3
)

# --- the i386 architecture, for wine32
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    need_root "adding the i386 architecture"
    echo "setup: adding the i386 architecture"
    dpkg --add-architecture i386 || fail "dpkg --add-architecture i386"
    apt_updated=
    apt_update
fi

# --- bookworm-backports, from the mirror the machine already uses for bookworm
backports_configured() {
    apt-get indextargets --format '$(RELEASE)' 2>/dev/null | grep -qx bookworm-backports
}

# Prints "URI<TAB>SIGNED-BY" of the first enabled Debian source that serves bookworm, in either
# format: one-line ("deb [signed-by=...] URI bookworm main") or deb822 (.sources stanzas).
debian_source() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk '
            /^[ \t]*deb[ \t]/ {
                sub(/#.*/, ""); signed = ""; n = 0
                line = $0
                if (match(line, /\[[^]]*\]/)) {
                    opts = substr(line, RSTART + 1, RLENGTH - 2)
                    line = substr(line, 1, RSTART - 1) substr(line, RSTART + RLENGTH)
                    k = split(opts, o, /[ \t]+/)
                    for (i = 1; i <= k; i++)
                        if (o[i] ~ /^signed-by=/) { signed = o[i]; sub(/^signed-by=/, "", signed) }
                }
                n = split(line, w, /[ \t]+/)
                j = 1; while (j <= n && w[j] != "deb") j++
                if (j + 2 <= n && w[j + 2] == "bookworm") { print w[j + 1] "\t" signed; exit }
            }' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk '
            function flush() {
                if (types ~ /(^| )deb( |$)/ && suites ~ /(^| )bookworm( |$)/ && enabled != "no" &&
                    uris != "") {
                    split(uris, u, " "); print u[1] "\t" signed; found = 1; exit
                }
                types = suites = uris = signed = enabled = ""
            }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            {
                key = tolower($0); sub(/:.*/, "", key)
                val = $0; sub(/^[^:]*:[ \t]*/, "", val); gsub(/[ \t]+/, " ", val)
                if (key == "types") types = val
                else if (key == "suites") suites = val
                else if (key == "uris") uris = val
                else if (key == "signed-by") signed = val
                else if (key == "enabled") enabled = tolower(val)
            }
            END { if (!found) flush() }' "$f"
    done | head -n1
}

if ! backports_configured; then
    need_root "adding bookworm-backports"
    source=$(debian_source)
    [ -n "$source" ] ||
        fail "no enabled Debian source for bookworm in /etc/apt/sources.list{,.d}: cannot add bookworm-backports"
    uri=${source%%$'\t'*}
    signed=${source#*$'\t'}
    echo "setup: adding bookworm-backports from $uri"
    {
        echo "Types: deb"
        echo "URIs: $uri"
        echo "Suites: bookworm-backports"
        echo "Components: main"
        [ -n "$signed" ] && echo "Signed-By: $signed"
    } >/etc/apt/sources.list.d/bookworm-backports.sources ||
        fail "writing /etc/apt/sources.list.d/bookworm-backports.sources"
    apt_updated=
    apt_update
fi

# --- packages
missing=()
for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    need_root "installing ${missing[*]}"
    echo "setup: installing ${missing[*]}"
    apt_update
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
        fail "apt-get install ${missing[*]}"
fi

# qemu-user from backports: Debian 12's own is too slow for Wine (see above).
qemu_ok() {
    local v
    v=$(dpkg-query -W -f='${Version}' qemu-user 2>/dev/null) || return 1
    installed qemu-user && dpkg --compare-versions "$v" ge 1:8.1
}
if ! qemu_ok; then
    need_root "installing qemu-user from bookworm-backports"
    echo "setup: installing qemu-user from bookworm-backports"
    apt_update
    apt-get install -y -qq --no-install-recommends -t bookworm-backports qemu-user >/dev/null ||
        fail "apt-get install -t bookworm-backports qemu-user"
    qemu_ok || fail "qemu-user $(dpkg-query -W -f='${Version}' qemu-user 2>/dev/null) is older than 8.1"
fi

# --- binfmt_misc: i386 ELF executables go to qemu-i386
qemu=/usr/bin/qemu-i386
binfmt=/proc/sys/fs/binfmt_misc
[ -x "$qemu" ] || fail "$qemu is missing (package qemu-user)"
if [ ! -f "$binfmt/register" ]; then
    need_root "mounting binfmt_misc"
    echo "setup: mounting binfmt_misc"
    mount -t binfmt_misc binfmt_misc "$binfmt" || fail "mount -t binfmt_misc binfmt_misc $binfmt"
fi
[ "$(cat "$binfmt/status")" = enabled ] || echo 1 >"$binfmt/status" ||
    fail "enabling binfmt_misc"

# The F flag keeps the interpreter the kernel opened at registration, so after an upgrade of
# qemu the old one would go on running: the stamp names the file that was registered.
stamp=/var/lib/sonvista/binfmt-qemu-i386
identity="$(stat -L -c '%d:%i:%Y' "$qemu") $(dpkg-query -W -f='${Version}' qemu-user)"
entry=$binfmt/qemu-i386
registered() {
    [ -f "$entry" ] && grep -qx enabled "$entry" && grep -qx "interpreter $qemu" "$entry" &&
        grep -q '^flags: .*P' "$entry" && grep -q '^flags: .*O' "$entry" &&
        grep -q '^flags: .*F' "$entry" && [ "$(cat "$stamp" 2>/dev/null)" = "$identity" ]
}
if ! registered; then
    need_root "registering qemu-i386 with binfmt_misc"
    echo "setup: registering $qemu for i386 executables"
    if [ -f "$entry" ]; then echo -1 >"$entry" || fail "removing the old qemu-i386 handler"; fi
    # An ELF header: 32-bit, little-endian, version 1, any OS ABI; an executable or shared
    # object (type 2 or 3) for the 80386 (machine 3).
    magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    echo ":qemu-i386:M::$magic:$mask:$qemu:POF" >"$binfmt/register" ||
        fail "registering $qemu with binfmt_misc"
    mkdir -p "$(dirname "$stamp")" && echo "$identity" >"$stamp" || fail "writing $stamp"
    registered || fail "the qemu-i386 handler did not register as expected: $(cat "$entry" 2>/dev/null)"
fi
# 32-bit Wine must start through it.
timeout 120 /usr/lib/wine/wine --version >/dev/null 2>&1 ||
    fail "/usr/lib/wine/wine (32-bit) does not start through qemu-i386"

# The code page tests run Wine under these locales, which glibc must know: ru_RU.UTF-8 gives
# the Cyrillic code page 1251, ja_JP.UTF-8 the Japanese double-byte code page 932.
for wanted in ru_RU ja_JP; do
    locale -a 2>/dev/null | grep -qi "^$wanted\.utf8$" && continue
    need_root "generating the $wanted.UTF-8 locale"
    sed -i "s/^# *$wanted.UTF-8 UTF-8/$wanted.UTF-8 UTF-8/" /etc/locale.gen
    grep -q "^$wanted.UTF-8 UTF-8" /etc/locale.gen || echo "$wanted.UTF-8 UTF-8" >>/etc/locale.gen
    locale-gen >/dev/null || fail "locale-gen $wanted.UTF-8"
done
