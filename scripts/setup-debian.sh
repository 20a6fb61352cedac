#!/usr/bin/env bash
# Installs what building, running and testing NuveltStampwell needs on Debian 12.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
    # building
    cmake g++ ninja-build qt6-base-dev qt6-base-dev-tools
    # MD5 and SHA-1 of the name-based identifiers (nettle); pkg-config (pkgconf) finds it and
    # the clipboard's libraries
    nettle-dev pkgconf
    # the name-based identifiers' tests check them against Python's uuid module
    python3
    # the clipboard of a program without a window (the command line's copy): X11 through libxcb,
    # through which the window also tells whether its X server has gone away
    libxcb1-dev
    # the faces that stand in for the windows' fonts
    fonts-liberation fonts-dejavu-core
    # end-to-end tests: a real X server, a window manager, keys, clicks and the clipboard
    xvfb openbox xdotool xclip x11-utils wmctrl imagemagick
    # end-to-end accessibility test: a session bus, the accessibility bus and registry, and
    # the AT-SPI client library for Python that reads the windows as a screen reader does
    dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0
    # ... and a real screen reader, whose speech (logged, never sounded) that test checks
    orca
    # end-to-end Wayland test: a compositor with a headless back end, Qt's Wayland plugin
    weston qt6-wayland
    # stampwell --copy under Wayland: the client library and wayland-scanner (libwayland-bin),
    # found through pkg-config (pkgconf)
    libwayland-dev libwayland-bin pkgconf
    # Wayland clipboard test: sway, a compositor with data control (weston has none), on its
    # headless back end, and wl-clipboard's wl-copy and wl-paste as the other programs
    sway wl-clipboard
    # benchmarks; the start-up benchmark watches windows map and paint through Xlib and
    # the X Damage extension
    libbenchmark-dev libx11-dev libxdamage-dev
    # libuuid: only the command line benchmark's reference, the program does not use it
    uuid-dev
    # uuidgen: a reference only, that one stampwell run per identifier is timed against, and
    # copying against uuidgen | xclip
    uuid-runtime
    # desktop notifications from the command line: sd-bus, libsystemd's D-Bus client
    libsystemd-dev
    # for testing the completions of stampwell: bash with bash-completion, zsh and fish
    bash-completion zsh fish
    # the Debian package: git archive of the last commit, dpkg-buildpackage (which insists on
    # build-essential) and debhelper (dh with CMake, dh_strip's -dbgsym package), and the
    # checks on what it ships: lintian, desktop-file-validate (desktop-file-utils),
    # appstreamcli (appstream), groff for the manual page
    git dpkg-dev build-essential debhelper lintian desktop-file-utils appstream groff-base
    # ... and man-db: lexgrog reads the manual pages' NAME lines as apropos indexes them, and
    # man -w finds the installed stampwell(1)
    man-db
    # stampwell.exe for Windows: the MinGW-w64 cross compiler (posix threads) and its tools
    # (windres), Wine to run it in the tests (wine64: 64-bit programs only), makensis, and
    # pefile, which reads the executable's imports and version resource
    g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 nsis python3-pefile
    # GoogleTest's sources: the project builds it itself, with the cross compiler for the
    # Windows test programs (no Windows build of it is packaged) and the host's for Linux
    googletest
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
