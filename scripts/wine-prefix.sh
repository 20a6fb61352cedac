#!/usr/bin/env bash
# The Wine prefix the Windows tests run in, made once per run before any test starts:
#   scripts/wine-prefix.sh start PREFIX   make it (Mono's and Gecko's set-up dialogs off, crash
#                                         dialogs off, debug output quiet) and keep its server
#                                         and services running, their output on /dev/null
#   scripts/wine-prefix.sh stop PREFIX    end its server and everything in it
# The first wine command in a prefix starts Wine's services, which inherit its standard
# output and error: a test that waited for those to close would wait for ever, so they are
# started here, never by a test.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 start|stop PREFIX" >&2; exit 2; }
export WINEPREFIX="$2" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case "$1" in
start)
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        wine wineboot --init </dev/null >/dev/null 2>&1
        wineserver -w
        wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
            >/dev/null 2>&1
        wineserver -w
    fi
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
    ;;
stop)
    wineserver -k || true
    ;;
*)
    echo "usage: $0 start|stop PREFIX" >&2
    exit 2
    ;;
esac
