#!/usr/bin/env bash
# Sets up a Debian 12 machine, then builds and runs every test twice: in the Release
# build, and in a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer. Then
# cross-builds stampwell.exe for Windows and runs its tests under Wine. Then builds
# the Debian package and checks it (its contents, lintian and the desktop validators, and as
# root an install-and-remove round trip).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-debian.sh
jobs=$(nproc)

for preset in release sanitize; do
    echo "=== ${preset}: build"
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$jobs"
    echo "=== ${preset}: test"
    ctest --preset "$preset" -j "$jobs"
done

# stampwell.exe, cross-built with MinGW-w64 and tested under Wine by the release build's tests.
echo "=== windows: build"
cmake --preset windows
cmake --build --preset windows -j "$jobs"
echo "=== windows: test"
ctest --preset windows

echo "=== package: build and check"
scripts/check-package.sh
