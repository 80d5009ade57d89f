# Sourced by the scripts: the dependency cache, and HOME, which a bare CI
# environment may lack (taken from the user database then).
export HOME=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
cache=${KELVRA_CACHE:-$HOME/.cache/kelvra-deps}
# The Wine prefix: the user's WINEPREFIX, used as it is (made only when missing); else the
# project's own, KELVRA_WINEPREFIX or the cache's, which set-up makes with folders of its own.
# scripts/test drops WINEPREFIX first: the tests never run in a prefix of the user's.
user_prefix=${WINEPREFIX:+1}
wineprefix=${WINEPREFIX:-${KELVRA_WINEPREFIX:-$cache/wineprefix}}
# Whether this machine runs 32-bit code (Wine's 32-bit loader is an i386 ELF program): some
# kernels have IA-32 emulation switched off, and there the product's build cannot be run.
runs_32bit() {
    [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1
}
# The local patch server's port, compiled into the x86_64 build: one per checkout (from its path,
# below the ephemeral ports) unless KELVRA_LOCAL_PORT sets it, so that the test runs of two
# checkouts on one machine do not meet.
local_port() {
    local sum
    sum=$(printf %s "$1" | cksum | cut -d' ' -f1)
    echo "${KELVRA_LOCAL_PORT:-$((24000 + sum % 1000))}"
}
# The machine field of a Windows executable's PE header in hex (14c i386, 8664 x86_64); nothing
# for a file that is not one.
pe_machine() {
    local offset
    [ -f "$1" ] && [ "$(head -c 2 "$1" 2>/dev/null)" = MZ ] || return 0
    offset=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
    [ "$(od -An -c -j"$offset" -N4 "$1" | tr -d ' ')" = 'PE\0\0' ] || return 0
    printf '%x\n' "$(od -An -tu2 -j$((offset + 4)) -N2 "$1" | tr -d ' ')"
}
