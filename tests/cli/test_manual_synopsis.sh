#!/usr/bin/env bash
# The manual pages' synopses against the real program: each form of the command line lists
# every option that the program takes with it, and only those. An option counts as taken when
# the program does not call it bad input (status 2) next to the form's own options.
#
# Usage: test_manual_synopsis.sh PROGRAM PAGE...
set -uo pipefail

program=$1
shift
# shellcheck source=../shared/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../shared/checks.sh"

# No display: --copy then ends at once, with status 1 (no clipboard), and touches none.
unset DISPLAY WAYLAND_DISPLAY

# The options of --help, one a line: "SHORT LONG" ("-" where there is no short one).
options=$("$program" --help | sed -nE \
    -e 's/^  (-[A-Za-z0-9]), (--[a-z0-9-]+).*/\1 \2/p' \
    -e 's/^      (--[a-z0-9-]+).*/- \1/p')
[ "$(wc -l <<<"$options")" -gt 10 ] || fail "--help lists the options" "$options"

# What an option needs beside it to be tried: its value, or the option it goes with.
with() {
    case $1 in
    -C | --count) echo "$1 1" ;;
    -f | --format) echo "$1 plain" ;;
    -n | --namespace) echo "$1 @dns" ;;
    -N | --name) echo "$1 00" ;;
    --symbol) echo "$1 IID_Stamp -f c" ;;
    --notify) echo "--copy $1" ;;
    *) echo "$1" ;;
    esac
}

# taken BASE OPTION: the program takes OPTION next to BASE.
taken() {
    # shellcheck disable=SC2046 # the words are ours, without blanks or patterns
    "$program" $1 $(with "$2") </dev/null >/dev/null 2>&1
    [ $? -ne 2 ]
}

for page in "$@"; do
    name=$(basename "$page")
    # The synopsis, one form a line: the words of each .SY block, dashes unescaped.
    synopsis=$(sed -n '/^\.SH SYNOPSIS/,/^\.SH /p' "$page" | sed 's/\\-/-/g')
    forms=$(awk '/^\.SY/ { form = "" } /^\.YS/ { print form } !/^\.(SY|YS|SH)/ { form = form " " $0 }' \
        <<<"$synopsis")
    # The options that choose a form (--inspect, -s|-m, --help): what a form starts with, unless
    # it is in brackets. They belong to their own form, and are not tried in the others.
    selectors=" $(awk '/^\.SY/ { getline; if ($0 !~ /\[/) print }' <<<"$synopsis" |
        grep -oE -- '--?[A-Za-z0-9][A-Za-z0-9-]*' | tr '\n' ' ')"
    checked=0
    while IFS= read -r form; do
        words=" $(grep -oE -- '--?[A-Za-z0-9][A-Za-z0-9-]*' <<<"$form" | tr '\n' ' ')"
        case $words in
        *" --inspect "*) base=--inspect ;;
        *" --convert "*) base=--convert ;;
        *" -s "*) base="-s -n @dns -N 00" ;;
        *" -r "*) base="" ;;
        *) continue ;; # --help and --version; the window's Qt options
        esac
        checked=$((checked + 1))
        missing="" extra=""
        while read -r short long; do
            listed=""
            [[ $words == *" $long "* || ($short != - && $words == *" $short "*) ]] && listed=1
            [[ " $base " == *" $short "* || " $base " == *" $long "* ]] && continue
            [[ $selectors == *" $long "* || $selectors == *" $short "* ]] && continue
            if taken "$base" "$long"; then
                [ -n "$listed" ] || missing+=" $long"
            else
                [ -z "$listed" ] || extra+=" $long"
            fi
        done <<<"$options"
        label="$name: the form '${base:-(making)}' lists every option it takes, and only those"
        if [ -z "$missing$extra" ]; then pass "$label"; else
            fail "$label" "not listed:${missing:- none}; listed but refused:${extra:- none}"
        fi
    done <<<"$forms"
    [ $checked -eq 4 ] || fail "$name: the synopsis has the command line's four forms" "$forms"
done
echo "manual synopses: $failures failed"
[ "$failures" -eq 0 ]
