#!/usr/bin/env bash
# The download for Windows: build/windows/stampwell-<version>-windows-x86_64.zip with
# stampwell.exe, README.txt and LICENSE.txt (the project's README and licence, with Windows'
# line ends). Builds stampwell.exe first (cmake --preset windows) unless given --no-build;
# prints the zip's path last. Files are dated by the last commit, so the same commit gives
# the same zip.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/windows
if [ "${1:-}" != "--no-build" ]; then
    cmake --preset windows >/dev/null
    cmake --build --preset windows --target stampwell
fi
header="$build/resources/version/include/StampwellVersion.h"
version=$(sed -n 's/.*ProductVersion\[\] = "\(.*\)";/\1/p' "$header")
[ -n "$version" ] || { echo "$0: no version in $header" >&2; exit 1; }
zip="$build/stampwell-$version-windows-x86_64.zip"
when=$(git log -1 --format=%ct 2>/dev/null || date +%s)

/usr/bin/python3 - "$zip" "$when" "$build/src/stampwell.exe" <<'PYTHON'
import sys
import time
import zipfile

zip_path, when, exe = sys.argv[1], int(sys.argv[2]), sys.argv[3]
stamp = time.gmtime(max(when, 315532800))[:6]  # a zip cannot date anything before 1980


def add(archive, name, data):
    entry = zipfile.ZipInfo(name, stamp)
    entry.compress_type = zipfile.ZIP_DEFLATED
    entry.external_attr = 0o644 << 16
    archive.writestr(entry, data)


def text(path):
    with open(path, "rb") as source:
        return source.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


with zipfile.ZipFile(zip_path + ".part", "w") as archive:
    with open(exe, "rb") as program:
        add(archive, "stampwell.exe", program.read())
    add(archive, "README.txt", text("README.md"))
    add(archive, "LICENSE.txt", text("LICENSE"))
PYTHON
mv "$zip.part" "$zip"
echo "$zip"
