# Sourced by the scripts: the dependency cache, and HOME, which a bare CI
# environment may lack (taken from the user database then).
export HOME=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
cache=${KELVRA_CACHE:-$HOME/.cache/kelvra-deps}
wineprefix=${KELVRA_WINEPREFIX:-$cache/wineprefix}
# Whether this machine runs 32-bit code (Wine's 32-bit loader is an i386 ELF program): some
# kernels have IA-32 emulation switched off, and there the product's build cannot be run.
runs_32bit() {
    [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1
}
# Wine links the user's Desktop, Documents, Templates and the like to the host's home folder.
# Tests write there (shortcuts, the uninstaller's copy), so each prefix gets folders of its
# own: runs with separate prefixes then never meet, and nothing lands in the home folder.
own_shell_folders() {
    local link
    while IFS= read -r -d '' link; do
        rm -f "$link" && mkdir -p "$link"
    done < <(find "$1/drive_c/users" -maxdepth 6 -type l -lname '/*' -print0 2>/dev/null)
}
