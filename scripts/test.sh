#!/usr/bin/env bash
# Sets up a Debian 12 machine, then builds and runs every test twice: in the Release
# build, and in a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer. Then builds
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

echo "=== package: build and check"
scripts/check-package.sh
