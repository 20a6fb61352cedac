#!/usr/bin/env bash
# Builds the Debian binary package (debian/, dpkg-buildpackage) from the last commit, never from
# the working tree: uncommitted changes are not packaged. Leaves the .deb, its -dbgsym package
# with the debug symbols, and the build's .buildinfo and .changes in build/package/, and prints
# the path of the .deb as its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "package.sh: packaging the last commit; uncommitted changes are left out" >&2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/source"
git archive --format=tar HEAD | tar -x -C "$work/source"

(cd "$work/source" &&
    DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage --build=binary --no-sign)

out=$root/build/package
mkdir -p "$out"
package=$(cd "$work/source" && dpkg-parsechangelog --show-field Source)
version=$(cd "$work/source" && dpkg-parsechangelog --show-field Version)
arch=$(dpkg --print-architecture)
rm -f "$out"/*.deb "$out"/*.buildinfo "$out"/*.changes
cp "$work"/*.deb "$work"/*.buildinfo "$work"/*.changes "$out"/
echo "$out/${package}_${version}_${arch}.deb"
