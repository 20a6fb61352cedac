#!/usr/bin/env bash
# The downloads for Windows, built with the windows preset into build/windows/ (their recipe is
# packaging/windows/): the installer nuveltstampwell-<version>-windows-x86_64-setup.exe and the
# zip nuveltstampwell-<version>-windows-x86_64.zip, both of NuveltStampwell.exe, stampwell.exe,
# README.txt and LICENSE.txt. Configures and builds what they need first, then prints the
# installer's path and, last, the zip's.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/windows
cmake --preset windows >/dev/null
cmake --build --preset windows --target packages
for name in STAMPWELL_WINDOWS_INSTALLER STAMPWELL_WINDOWS_ZIP; do
    sed -n "s/^$name:INTERNAL=//p" "$build/CMakeCache.txt"
done
