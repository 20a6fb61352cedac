#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds the Release program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-debian.sh
cmake --preset release
cmake --build --preset release
exec build/release/src/NuveltStampwell
