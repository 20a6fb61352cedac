#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh builds: what it holds and declares, that
# Debian's and freedesktop's validators accept it, and, when run as root, that it installs with
# apt-get, runs from PATH and removes cleanly. Ends with the line "package: N passed, M failed"
# and a non-zero exit status when anything failed.
#
# Usage: scripts/check-package.sh [file.deb]     (without a file, builds one with package.sh)
set -uo pipefail
cd "$(dirname "$0")/.."

app_id=org.example.NuveltStampwell
program=NuveltStampwell
cli=stampwell # the command line, beside the window
# what `stampwell --copy` loads to reach the clipboard
module=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/nuveltstampwell/stampwell-clipboard.so
package=nuveltstampwell
passed=0
failed=0

pass() {
    echo "PASS: $1"
    passed=$((passed + 1))
}
fail() {
    echo "FAIL: $1"
    [ $# -gt 1 ] && printf '%s\n' "$2" | sed 's/^/    /'
    failed=$((failed + 1))
}
# check NAME COMMAND...: passes when the command succeeds; shows its output when it does not.
check() {
    local name=$1 output
    shift
    if output=$("$@" 2>&1); then pass "$name"; else fail "$name" "$output"; fi
}
# silent NAME COMMAND...: passes when the command succeeds and prints nothing at all.
silent() {
    local name=$1 output
    shift
    if output=$("$@" 2>&1) && [ -z "$output" ]; then pass "$name"; else fail "$name" "$output"; fi
}
finish() {
    echo "package: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
}

deb=${1:-}
if [ -z "$deb" ]; then
    if ! built=$(scripts/package.sh); then
        fail "scripts/package.sh builds the package" "$built"
        finish
    fi
    deb=$(printf '%s\n' "$built" | tail -n 1)
fi
if [ -f "$deb" ] && [[ $deb == *.deb ]]; then pass "package.sh's last line names the .deb"; else
    fail "package.sh's last line names the .deb" "$deb"
    finish
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
field() { dpkg-deb --field "$deb" "$1"; }

# What the package declares.
version=$(field Version)
check "package name is $package" test "$(field Package)" = "$package"
check "Depends has the libraries found by the shared-library scan" \
    grep -q 'libqt6widgets6' <<<"$(field Depends)"
for need in fonts-liberation xdg-utils; do
    check "Depends names $need" grep -qw "$need" <<<"$(field Depends)"
done
check "Recommends names qt6-wayland" grep -qw qt6-wayland <<<"$(field Recommends)"

# What it installs.
expected=(
    usr/bin/$program
    usr/bin/$cli
    $module
    usr/share/applications/$app_id.desktop
    usr/share/metainfo/$app_id.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/$app_id.svg
    usr/share/man/man1/$program.1.gz
    usr/share/man/man1/$cli.1.gz
    usr/share/bash-completion/completions/$cli
    usr/share/zsh/vendor-completions/_$cli
    usr/share/fish/vendor_completions.d/$cli.fish
    usr/share/doc/$package/copyright
    usr/share/doc/$package/changelog.gz
)
for size in 16 32 48 64 128 256; do
    expected+=(usr/share/icons/hicolor/${size}x$size/apps/$app_id.png)
done
for file in "${expected[@]}"; do
    check "installs /$file" test -f "$work/root/$file"
done
for size in 16 32 48 64 128 256; do
    check "the ${size}x$size icon is a ${size}x$size PNG" test \
        "$(identify -format '%m %wx%h' "$work/root/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png" 2>&1)" \
        = "PNG ${size}x$size"
done
check "the scalable icon is SVG" grep -q '<svg ' "$work/root/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
check "copyright names the MIT licence of LICENSE" grep -q 'MIT' "$work/root/usr/share/doc/$package/copyright"

# The binaries: stripped, hardened, their debug symbols in the -dbgsym package beside them.
for name in $program $cli $module; do
    binary=$work/root/usr/bin/$name
    [ "$name" = "$module" ] && binary=$work/root/$module
    check "$name is stripped" bash -c "! readelf -S '$binary' | grep -q '\.symtab'"
    check "$name is position independent" bash -c "readelf -h '$binary' | grep -q 'DYN'"
    check "$name is linked with full RELRO" bash -c "readelf -d '$binary' | grep -q 'BIND_NOW'"
done
# The command line starts as fast as a program without Qt: it must not need any Qt library,
# nor a display system's or the session bus's (--copy's module links those).
needed=$(readelf -d "$work/root/usr/bin/$cli" 2>&1 | grep NEEDED)
if [ -n "$needed" ] && ! grep -qE 'libQt6|libxcb|libwayland|libsystemd' <<<"$needed"; then
    pass "$cli needs no Qt, display or bus library"
else
    fail "$cli needs no Qt, display or bus library" "$needed"
fi
# The module shows the program its entry point and nothing else of what it is built from.
exported=$(nm -D --defined-only "$work/root/$module" 2>&1 | awk '$2 ~ /^[TDBW]$/ && $3 !~ /^_/ {print $3}')
check "the clipboard module exports its entry point alone" test "$exported" = stampwell_copy_to_clipboard
dbgsym=$(dirname "$deb")/${package}-dbgsym_${version}_$(field Architecture).deb
check "the debug symbols are kept apart in ${dbgsym##*/}" \
    bash -c "dpkg-deb -c '$dbgsym' | grep -q '/usr/lib/debug/.build-id/.*\.debug'"

# One version and one home page everywhere: the package's, the metainfo's and the manual page's.
metainfo=$work/root/usr/share/metainfo/$app_id.metainfo.xml
check "the metainfo's release is the package version $version" \
    grep -q "<release version=\"$version\"" "$metainfo"
check "the package's Homepage is the metainfo's home page" \
    grep -qF "<url type=\"homepage\">$(field Homepage)</url>" "$metainfo"
for page in $program $cli; do
    check "the manual page $page(1) carries the package version $version" \
        bash -c "zcat '$work/root/usr/share/man/man1/$page.1.gz' | grep -q '^\.TH .*\"$program $version\"'"
done
# What the software centre says the package provides is in it.
for binary in $(grep -o '<binary>[^<]*</binary>' "$metainfo" | sed 's/<[^>]*>//g'); do
    check "the metainfo's binary $binary is in /usr/bin" test -x "$work/root/usr/bin/$binary"
done
check "the metainfo provides the binary $cli" grep -q "<binary>$cli</binary>" "$metainfo"

# One developer and contact address: the program's own (the version block's credit, built from
# the top-level CMakeLists.txt) are the ones the static files under debian/ name.
objcopy -O binary --only-section=stampwell_version "$work/root/usr/bin/$program" "$work/version-block"
developer=$(sed -n 's/^Comments=Written by \(.*\) (\([^()]*\))$/\1 <\2>/p' "$work/version-block")
check "the program credits a developer and a contact address" test -n "$developer"
check "the package's Maintainer is the program's developer: $developer" \
    test "$(field Maintainer)" = "$developer"
check "the copyright file's Upstream-Contact is $developer" \
    grep -qxF "Upstream-Contact: $developer" "$work/root/usr/share/doc/$package/copyright"
zcat "$work/root/usr/share/doc/$package/changelog.gz" >"$work/changelog"
check "the changelog's last entry is signed by $developer" \
    test "$(dpkg-parsechangelog -l "$work/changelog" --show-field Maintainer 2>&1)" = "$developer"

# Validators.
# (lintian's hardening checks cover what the PIE and RELRO checks above do not: fortified
# functions.)
lintian_output=$(lintian --fail-on error,warning "$deb" 2>&1)
status=$?
lintian_output=$(grep -v 'running with root privileges' <<<"$lintian_output")
echo "lintian: ${lintian_output:-(nothing)}"
if [ $status -eq 0 ] && ! grep -q '^[EW]:' <<<"$lintian_output"; then pass "lintian: no error, no warning"; else
    fail "lintian: no error, no warning" "$lintian_output"
fi
# Not even a hint: the entry is in one main category, so a menu lists it once.
desktop_output=$(desktop-file-validate "$work/root/usr/share/applications/$app_id.desktop" 2>&1)
status=$?
echo "desktop-file-validate: ${desktop_output:-(nothing)}"
if [ $status -eq 0 ] && [ -z "$desktop_output" ]; then
    pass "desktop-file-validate: no error, no warning, no hint"
else
    fail "desktop-file-validate: no error, no warning, no hint" "$desktop_output"
fi
appstream_output=$(appstreamcli validate --no-net "$metainfo" 2>&1)
status=$?
echo "appstreamcli: $appstream_output"
if [ $status -eq 0 ] && ! grep -q '^[EW]:' <<<"$appstream_output"; then
    pass "appstreamcli validate --no-net: no error, no warning"
else
    fail "appstreamcli validate --no-net: no error, no warning" "$appstream_output"
fi
for page in $program $cli; do
    zcat "$work/root/usr/share/man/man1/$page.1.gz" >"$work/$page.1"
    silent "groff -man -ww -z says nothing about $page(1)" groff -man -ww -z "$work/$page.1"
    # apropos finds a page by its NAME line, which lexgrog reads as man-db does.
    check "$page(1)'s NAME line mentions UUIDs, for apropos uuid" \
        bash -c "lexgrog '$work/$page.1' | grep -q '\"$page - .*UUID'"
done
# The completions are scripts their shells can read.
check "the bash completion parses" bash -n "$work/root/usr/share/bash-completion/completions/$cli"
command -v zsh >/dev/null &&
    check "the zsh completion parses" zsh -n "$work/root/usr/share/zsh/vendor-completions/_$cli"
command -v fish >/dev/null &&
    check "the fish completion parses" fish -n "$work/root/usr/share/fish/vendor_completions.d/$cli.fish"

# Install, run from PATH, remove: only as root, where apt-get can do it.
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the install round trip (needs root)"
    finish
fi
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 "$@"; }
case $deb in /*) local_deb=$deb ;; *) local_deb=./$deb ;; esac
# The package's run-time needs (xdg-utils, qt6-wayland) may not be installed yet.
check "apt-get update" apt_get update
check "apt-get install -y ${deb##*/}" apt_get install -y "$local_deb"
check "$program is on PATH as /usr/bin/$program" test "$(command -v $program)" = /usr/bin/$program
installed=$(dpkg -L $package 2>/dev/null)
for file in "${expected[@]}"; do
    check "/$file is installed" grep -qx "/$file" <<<"$installed"
    check "/$file is in place" test -f "/$file"
done
check "every library of $program resolves" bash -c "ldd /usr/bin/$program && ! ldd /usr/bin/$program | grep -q 'not found'"
check "$cli is on PATH as /usr/bin/$cli" test "$(command -v $cli)" = /usr/bin/$cli
identifier=$(cd / && $cli 2>&1)
if [[ $identifier =~ ^[0-9a-f]{8}-([0-9a-f]{4}-){3}[0-9a-f]{12}$ ]]; then
    pass "$cli prints an identifier in the plain form"
else
    fail "$cli prints an identifier in the plain form" "$identifier"
fi
# --copy: without a display it fails with one line; on a private X server it copies.
copy_err=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY $cli --copy 2>&1 >/dev/null)
copy_status=$?
if [ $copy_status -eq 1 ] && [[ $copy_err == "$cli: no clipboard to reach: "* ]]; then
    pass "$cli --copy without a display fails with status 1 and the message"
else
    fail "$cli --copy without a display fails with status 1 and the message" \
        "status $copy_status: $copy_err"
fi
if command -v Xvfb >/dev/null && command -v xclip >/dev/null; then
    # Xvfb picks a free display and writes its number once it accepts connections.
    Xvfb -displayfd 3 -nolisten tcp -screen 0 320x240x24 3>"$work/xvfb.display" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 150); do
        xvfb_display=$(cat "$work/xvfb.display")
        [ -n "$xvfb_display" ] && break
        sleep 0.1
    done
    copied=$(cd / && DISPLAY=:$xvfb_display timeout 20 $cli --copy)
    pasted=$(DISPLAY=:$xvfb_display timeout 10 xclip -o -selection clipboard 2>&1)
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null
    if [ -n "$xvfb_display" ] && [ -n "$copied" ] && [ "$pasted" = "$copied" ]; then
        pass "$cli --copy on a private X server: xclip pastes what it printed"
    else
        fail "$cli --copy on a private X server: xclip pastes what it printed" \
            "display :$xvfb_display, printed '$copied', pasted '$pasted'"
    fi
fi
check "man -w $cli finds its manual page" \
    bash -c "man -w $cli | grep -qx /usr/share/man/man1/$cli.1.gz"
check "apt-get remove --purge -y $package" apt_get remove --purge -y $package
check "$program is no longer on PATH" bash -c "! command -v $program"
for file in "${expected[@]}"; do
    check "/$file is gone" test ! -e "/$file"
done
finish
