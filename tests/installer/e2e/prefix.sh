#!/usr/bin/env bash
# A Wine prefix of the whole-program runs' own, made new for each run and removed after it.
#   prefix.sh start <prefix> <desktop keeper exe>
#   prefix.sh stop <prefix>
# start: a fresh prefix (scripts/wine-prefix: shell folders of its own), Windows 10's
# "CurrentMajorVersionNumber", the start-up (Run) key of the 32-bit view, no window managed by a
# window manager and a drive D: without room; then a persistent
# wineserver, Wine's services and a desktop keeper, started here with their output on /dev/null so that no test's output
# pipe is held by them.
set -euo pipefail
scripts="$(dirname "${BASH_SOURCE[0]}")/../../../scripts"
wine_run=$scripts/wine-run
command=$1
export WINEPREFIX=$(realpath -m "$2") WINEDEBUG=-all

case $command in
start)
    "$scripts/wine-prefix" --fresh "$WINEPREFIX" "$WINEPREFIX.log"
    # Drive D: has no room at all (/proc reports no free blocks): a folder there is too small for
    # the install. Made before Wine's services start, which take the drives from this folder.
    ln -sfn /proc "$WINEPREFIX/dosdevices/d:"
    DISPLAY= "$wine_run" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion' \
        /v CurrentMajorVersionNumber /t REG_DWORD /d 10 /f </dev/null >/dev/null 2>&1
    DISPLAY= "$wine_run" reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion\Run' /reg:32 /f \
        </dev/null >/dev/null 2>&1
    # No window manager looks after these windows (the private Xvfb has none), so Wine manages
    # none: hiding a managed window waited 2 s for a manager to withdraw it, with the window still
    # on the screen and its thread not answering.
    DISPLAY= "$wine_run" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
    /usr/lib/wine/wineserver64 -w
    setsid /usr/lib/wine/wineserver64 -p </dev/null >/dev/null 2>&1 &
    "$wine_run" cmd /c exit </dev/null >/dev/null 2>&1 || true
    setsid "$wine_run" "$3" </dev/null >/dev/null 2>&1 &
    echo "prefix: $WINEPREFIX ready"
    ;;
stop)
    "$scripts/wine-prefix" --stop "$WINEPREFIX"
    /usr/lib/wine/wineserver64 -w 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    ;;
*)
    echo "prefix.sh start|stop <prefix> [desktop keeper]" >&2
    exit 2
    ;;
esac
