#!/bin/sh
# Starts a Wine server that stays up for the whole test run (each program
# start then takes a fraction of a second instead of seconds), or stops it.
# The server and Wine's helper processes outlive this script, so they must
# not hold its output open: CTest waits for that to close.
set -eu
case "$1" in
    start)
        # The server needs the prefix folder; the first program fills it.
        mkdir -p "$WINEPREFIX"
        # A server still up from an earlier run serves as well.
        /usr/lib/wine/wineserver -p >/dev/null 2>&1 </dev/null || true
        /usr/lib/wine/wine64 cmd /c exit 0 >/dev/null 2>&1 </dev/null
        ;;
    stop) /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true ;;
esac
