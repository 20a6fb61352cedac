# What the shell-script suites share: a check's verdict, one line each, and their count.
# Source it, call pass/fail, and end with `[ "$failures" -eq 0 ]`.

failures=0
# fail NAME [DETAILS]: the check NAME failed; DETAILS, indented, say how.
fail() {
    echo "FAIL: $1"
    [ $# -gt 1 ] && printf '%s\n' "$2" | sed 's/^/    /'
    failures=$((failures + 1))
}
pass() { echo "PASS: $1"; }
