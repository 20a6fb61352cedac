#!/usr/bin/env bash
# Sets up a Debian 12 machine, then builds and runs every test twice: in the Release
# build, and in a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer. Then
# cross-builds NuveltStampwell.exe, stampwell.exe, their installer and zip for Windows and runs
# their tests under Wine. Then builds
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

# The Windows programs, cross-built with MinGW-w64 and tested under Wine (some of the tests are
# the release build's).
echo "=== windows: build"
cmake --preset windows
cmake --build --preset windows -j "$jobs"
echo "=== windows: test"
ctest --preset windows

echo "=== package: build and check"
scripts/check-package.sh
