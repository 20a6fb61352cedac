#!/usr/bin/env bash
# The Wine session the Windows tests run in, made once per run before any test starts:
#   scripts/wine-prefix.sh start PREFIX   make the prefix (Mono's and Gecko's set-up dialogs
#                                         off, crash dialogs off, debug output quiet), start a
#                                         private X server (Xvfb) for its desktop, whose
#                                         display goes to PREFIX/display, with a window manager
#                                         (openbox, configured as for the Linux window's
#                                         end-to-end tests), and keep the prefix's server and
#                                         services running, their output on /dev/null
#   scripts/wine-prefix.sh stop PREFIX    end the prefix's server, everything in it, the
#                                         window manager and the X server
# The first wine command in a prefix starts Wine's services, which inherit its standard
# output and error: a test that waited for those to close would wait for ever, so they are
# started here, never by a test. The desktop (explorer.exe) is what carries the Windows
# clipboard over to X11's: it starts here with the X display, and lives as long as the server.
set -euo pipefail
openbox_config="$(dirname "$(realpath "$0")")/../tests/e2e/openbox-rc.xml"
[ $# -eq 2 ] || { echo "usage: $0 start|stop PREFIX" >&2; exit 2; }
export WINEPREFIX="$(realpath -m "$2")" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case "$1" in
start)
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        wine wineboot --init </dev/null >/dev/null 2>&1
        wineserver -w
        wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
            </dev/null >/dev/null 2>&1
        wineserver -w
    fi
    if [ -f "$WINEPREFIX/xvfb.pid" ] && kill -0 "$(cat "$WINEPREFIX/xvfb.pid")" 2>/dev/null; then
        exit 0 # already running
    fi
    # Xvfb writes its display number on the descriptor given once it accepts connections.
    exec {ready}<> <(:)
    Xvfb -displayfd "$ready" -nolisten tcp -screen 0 1024x768x24 </dev/null >/dev/null 2>&1 &
    echo $! >"$WINEPREFIX/xvfb.pid"
    read -r -t 30 number <&"$ready"
    echo ":$number" >"$WINEPREFIX/display"
    export DISPLAY=":$number"
    # Windows get frames, the focus and a place from a window manager, as on a desktop. It has
    # taken the screen once it names itself on the root window; a window mapped before would
    # stay unmanaged.
    openbox --sm-disable --config-file "$openbox_config" </dev/null >/dev/null 2>&1 &
    echo $! >"$WINEPREFIX/openbox.pid"
    for _ in $(seq 300); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        kill -0 "$(cat "$WINEPREFIX/openbox.pid")" || { echo "$0: openbox ended" >&2; exit 1; }
        sleep 0.1
    done
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' ||
        { echo "$0: openbox did not take the screen $DISPLAY within 30 s" >&2; exit 1; }
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
    ;;
stop)
    wineserver -k || true
    for server in openbox xvfb; do
        if [ -f "$WINEPREFIX/$server.pid" ]; then
            kill "$(cat "$WINEPREFIX/$server.pid")" 2>/dev/null || true
            rm -f "$WINEPREFIX/$server.pid"
        fi
    done
    rm -f "$WINEPREFIX/display"
    ;;
*)
    echo "usage: $0 start|stop PREFIX" >&2
    exit 2
    ;;
esac
