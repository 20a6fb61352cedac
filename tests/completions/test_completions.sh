#!/usr/bin/env bash
# stampwell's shell completion, installed as the package installs it and loaded the way each
# shell finds a package's completions, checked against the real program: every form, namespace
# alias and option that the program names in its --help and its messages is completed, and
# everything completed is something the program accepts.
#
# Usage: test_completions.sh bash|zsh|fish BUILD_DIR PROGRAM
#   installs the "completions" component of BUILD_DIR into a temporary prefix first.
set -uo pipefail

shell=$1
build=$2
program=$3
cmake=${CMAKE_COMMAND:-cmake}

# shellcheck source=../shared/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../shared/checks.sh"
# same_set NAME EXPECTED ACTUAL: the two blank-separated lists hold the same words.
same_set() {
    local expected actual
    expected=$(tr -s ' \n' '\n\n' <<<"$2" | sed '/^$/d' | sort -u)
    actual=$(tr -s ' \n' '\n\n' <<<"$3" | sed '/^$/d' | sort -u)
    if [ "$expected" = "$actual" ]; then pass "$1"; else
        fail "$1" "expected: $(echo $expected)
got:      $(echo $actual)"
    fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! output=$("$cmake" --install "$build" --prefix "$work/prefix" --component completions 2>&1); then
    fail "cmake --install --component completions" "$output"
    exit 1
fi
# The shells look up completions for a command they find on PATH.
mkdir -p "$work/bin" "$work/home"
ln -s "$program" "$work/bin/stampwell"
export PATH="$work/bin:$PATH" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" XDG_DATA_DIRS="$work/prefix/share"
export BASH_COMPLETION_USER_DIR="$work/home/no-user-completions"
cd "$work/home" # where a file name offered by mistake is not one of the sources
touch notes.txt # the one file here, for the options that read files

# ---- What the program itself says it takes -------------------------------------------------

help=$(stampwell --help 2>&1)
[ -n "$help" ] || fail "stampwell --help prints the usage"

# The words of TEXT, in lower case, that stampwell takes as a form (any case is taken).
forms_in() {
    local word
    for word in $(grep -oE '[A-Za-z0-9]+' <<<"$1" | tr 'A-Z' 'a-z' | sort -u); do
        stampwell -f "$word" >/dev/null 2>&1 </dev/null && echo "$word"
    done
}
# The forms that the complaint about an unknown form lists, and those that start a line of
# --help (its table of forms); every word of those is tried.
form_complaint=$(stampwell -f no-such-form 2>&1 >/dev/null)
program_forms=$(forms_in "$form_complaint
$(sed -E 's/^[[:space:]]*([A-Za-z0-9]+).*/\1/;t;d' <<<"$help")")

# The @ aliases that --help and the complaint about an unknown alias name.
alias_complaint=$(stampwell -s -n @nosuchalias -N example.org 2>&1 >/dev/null)
named_aliases=$(grep -oE '@[A-Za-z0-9]+' <<<"$help
$alias_complaint" | grep -vx @nosuchalias | sort -u)
for alias in $named_aliases; do
    stampwell -s -n "$alias" -N example.org >/dev/null 2>&1 ||
        fail "stampwell takes the alias $alias that it names"
done

program_long_options=$(grep -oE -- '--[a-z0-9][a-z0-9-]*' <<<"$help" | sort -u)
program_short_options=$(grep -oE -- '(^|[[:space:],[])-[A-Za-z0-9]([,[:space:]]|$)' <<<"$help" |
    grep -oE -- '-[A-Za-z0-9]' | sort -u)
[ -n "$program_forms" ] || fail "the program names its forms" "$help"
[ -n "$named_aliases" ] || fail "the program names its @ aliases" "$help
$alias_complaint"
[ -n "$program_long_options" ] || fail "--help lists long options" "$help"

# accepted OPTION: the program does not reject OPTION as unknown. Its complaint about an
# option it does not know is the reference; an option that takes a value gets a stand-in one.
unknown_complaint=$(stampwell --no-such-option 2>&1 >/dev/null)
accepted() {
    local arg=$1 complaint
    [[ $arg == *= ]] && arg+=x
    complaint=$(stampwell "$arg" 2>&1 >/dev/null </dev/null)
    [ "$complaint" != "${unknown_complaint//--no-such-option/$arg}" ]
}
accepted --random || fail "the reference for an unknown option tells --random from one"
! accepted --no-such-option-either || fail "the reference for an unknown option finds one"

# check_options SHELL LONG SHORT: the options a shell completes are those of --help, and any
# other long one (a synonym kept for old scripts) is one the program takes.
check_options() {
    local name=$1 long=$2 short=$3 option missing="" unknown=""
    for option in $program_long_options; do
        grep -qx -- "$option" <<<"$long" || missing+=" $option"
    done
    [ -z "$missing" ] && pass "$name completes every long option of --help" ||
        fail "$name completes every long option of --help" "missing:$missing"
    for option in $long; do
        grep -qx -- "$option" <<<"$program_long_options" || accepted "$option" ||
            unknown+=" $option"
    done
    [ -z "$unknown" ] && pass "$name completes only long options the program takes" ||
        fail "$name completes only long options the program takes" "unknown:$unknown"
    if [ -n "$short" ]; then
        same_set "$name completes the short options of --help" "$program_short_options" "$short"
    fi
}

# unique_prefix OPTION ALL: the shortest beginning of OPTION that begins no other option of
# ALL; OPTION itself when it begins another (--time, --name).
unique_prefix() {
    local option=$1 length other taken
    for ((length = 3; length <= ${#option}; length++)); do
        taken=""
        for other in $2; do
            [ "$other" != "$option" ] && [[ $other == "${option:0:length}"* ]] && taken=1
        done
        [ -z "$taken" ] && break
    done
    printf '%s\n' "${option:0:length}"
}

# ---- bash -----------------------------------------------------------------------------------

# bash_complete LINE [WORDBREAKS]: what bash-completion makes of the last word of LINE, for
# each offer, as readline puts it in (the word up to readline's last word break, then the
# offer); "(nospace)" last when no space is to follow. Readline splits LINE into COMP_WORDS at
# blanks, and makes each run of word-breaking characters a word of its own. WORDBREAKS is
# bash's default unless given (other completions loaded into the same shell may change it).
bash_default_wordbreaks=$' \t\n"\'@><=;|&(:'
bash_complete() {
    bash --norc --noprofile -c '
        line=$1
        source /usr/share/bash-completion/bash_completion || exit 3
        __load_completion stampwell || exit 4
        COMP_WORDBREAKS=$2
        compopt() { [[ " $* " == *" -o nospace "* ]] && nospace=1; return 0; }
        breaks=${COMP_WORDBREAKS//[[:space:]]/}
        COMP_WORDS=() word="" kind=""
        for ((i = 0; i < ${#line}; i++)); do
            c=${line:i:1}
            if [[ $c == " " ]]; then
                [[ -n $word ]] && COMP_WORDS+=("$word")
                word="" kind=""
            elif [[ $breaks == *"$c"* ]]; then
                [[ $kind == word ]] && { COMP_WORDS+=("$word"); word=""; }
                word+=$c kind=break
            else
                [[ $kind == break ]] && { COMP_WORDS+=("$word"); word=""; }
                word+=$c kind=word
            fi
        done
        COMP_WORDS+=("$word")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}
        nospace=0 COMPREPLY=()
        _stampwell stampwell "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        last=${line##*[[:space:]]}
        kept=${last%"${last##*[$breaks]}"}
        [[ $last == *[$breaks]* ]] || kept=""
        for offer in "${COMPREPLY[@]}"; do
            printf "%s\n" "$kept$offer"
        done
        ((nospace)) && echo "(nospace)"
        exit 0' bash "$1" "${2-$bash_default_wordbreaks}"
}

test_bash() {
    local loaded
    loaded=$(bash --norc --noprofile -c '
        source /usr/share/bash-completion/bash_completion && __load_completion stampwell &&
            complete -p stampwell' 2>&1)
    if [ "$loaded" = "complete -F _stampwell stampwell" ]; then
        pass "bash-completion loads the installed completion for stampwell"
    else
        fail "bash-completion loads the installed completion for stampwell" "$loaded"
        return
    fi

    # line typed | the last word as completed, for each offer
    local cases=(
        "stampwell -f p|plain"
        "stampwell -f P|plain"
        "stampwell -f u|urn"
        "stampwell --format=d|--format=define"
        "stampwell --form h|hex"
        "stampwell --f r|registry"
        "stampwell -fh|-fhex"
        "stampwell -s -n @d|@dns"
        "stampwell -s --namespace=@x|--namespace=@x500"
        "stampwell -s --names @o|@oid"
        "stampwell -s -n@u|-n@url"
        "stampwell -s -n @dns -N |"
        "stampwell -s -n @dns --name @|"
        "stampwell -C |"
        "stampwell --symbol |"
        "stampwell --sym|--symbol= (nospace)"
        "stampwell --ins|--inspect"
        "stampwell --nam|--name= --namespace= (nospace)"
        "stampwell --upper --lo|--lower"
        "stampwell --inspect |"
        "stampwell --convert no|"
        "stampwell --extract no|notes.txt"
        "stampwell --rew -f plain no|notes.txt"
    )
    # As bash starts, and as it is left by completions that take '@' out of the word breaks.
    local breaks_cases=("$bash_default_wordbreaks" "${bash_default_wordbreaks//@/}")
    local row line expected got breaks
    for breaks in "${breaks_cases[@]}"; do
        local with="'@' breaks words"
        [[ $breaks == *@* ]] || with="'@' does not break words"
        for row in "${cases[@]}"; do
            line=${row%%|*}
            expected=$(tr ' ' '\n' <<<"${row#*|}" | sed '/^$/d' | sort | tr '\n' ' ')
            got=$(bash_complete "$line" "$breaks" | sort | tr '\n' ' ')
            [ "$got" = "$expected" ] && pass "bash ($with): '$line' gives '$expected'" ||
                fail "bash ($with): '$line' gives '$expected'" "got: '$got'"
        done
    done

    same_set "bash completes every form the program names, and only those" \
        "$program_forms" "$(bash_complete 'stampwell -f ')"
    same_set "bash completes every @ alias the program names, and only those" \
        "$named_aliases" "$(bash_complete 'stampwell -s -n @')"
    check_options bash "$(bash_complete 'stampwell --' | grep -v '(nospace)' | sed 's/=$//')" ""

    # Every option completes to itself from its shortest unambiguous beginning.
    local option prefix offers wrong=""
    for option in $program_long_options; do
        prefix=$(unique_prefix "$option" "$program_long_options")
        offers=$(bash_complete "stampwell $prefix" | grep -v '(nospace)' | sed 's/=$//')
        grep -qx -- "$option" <<<"$offers" || wrong+=" $prefix→$(echo $offers)"
    done
    [ -z "$wrong" ] && pass "bash: every option completes to itself" ||
        fail "bash: every option completes to itself" "${wrong# }"
}

# ---- zsh ------------------------------------------------------------------------------------

# zsh_complete LINE...: for each LINE, the command line as zsh's line editor leaves it after a
# Tab at its end, one a line. A real interactive zsh in a pseudo-terminal (zpty), with compinit
# finding the installed completion through fpath; a key of our own prints the line and clears
# it. The whole run has a deadline.
zsh_complete() {
    cat >"$work/zsh_complete.zsh" <<'ZSH'
zmodload zsh/zpty || exit 3
zpty -b editor zsh -f -i || exit 3
zpty -w editor "PS1='' RPROMPT=''; fpath=(${(q)1} \$fpath)
autoload -Uz compinit && compinit -u -D
unsetopt autolist beep
_stampwell_test_show() { print -r -- \"<<\$BUFFER>>\"; zle kill-whole-line }
zle -N _stampwell_test_show; bindkey '^T' _stampwell_test_show; print RE''ADY"
zpty -r editor out '*READY*' || exit 3
shift
for line in "$@"; do
    zpty -w -n editor "$line"$'\t\x14'
    zpty -r editor out '*<<*>>*' || exit 3
    out=${out##*<<}
    print -r -- "${out%%>>*}"
done
zpty -d editor
ZSH
    timeout 60 zsh -f "$work/zsh_complete.zsh" "$work/prefix/share/zsh/vendor-completions" "$@"
}

test_zsh() {
    local file=$work/prefix/share/zsh/vendor-completions/_stampwell output
    if output=$(zsh -n "$file" 2>&1); then pass "zsh -n: the completion parses"; else
        fail "zsh -n: the completion parses" "$output"
    fi
    # compinit finds the function through fpath, as with Debian's vendor-completions folder;
    # _arguments is replaced by one that prints the option descriptions it is handed.
    mkdir -p "$work/zdotdir"
    local specs
    specs=$(ZDOTDIR=$work/zdotdir zsh -f -c '
        fpath=("$1" $fpath)
        autoload -Uz compinit && compinit -u -d "$2/zcompdump" || exit 3
        [[ $_comps[stampwell] == _stampwell ]] || { print -r "not bound: $_comps[stampwell]"; exit 4; }
        _arguments() { print -rl -- "$@" }
        _stampwell' zsh "${file%/*}" "$work/zdotdir" 2>&1)
    local status=$?
    if [ $status -eq 0 ]; then pass "compinit binds _stampwell to stampwell and it runs"; else
        fail "compinit binds _stampwell to stampwell and it runs" "$specs"
        return
    fi

    # An option description: optional "(exclusions)", the option, "+" or "=" when it takes a
    # value, then "[explanation]" and ":message:action" for the value.
    local names
    names=$(grep -E -- '^(\([^)]*\))?-.*\[' <<<"$specs" | sed -E 's/^\([^)]*\)//; s/[[+=].*$//')
    check_options zsh "$(grep -- '^--' <<<"$names")" "$(grep -E -- '^-[^-]$' <<<"$names")"

    # The values: the action of --format and --namespace lists the program's own words, and
    # every option with a value takes it glued or apart as getopt does (-f+, --format=).
    local format_action namespace_action
    format_action=$(grep -E -- '^(\([^)]*\))?--format=' <<<"$specs" | sed -E 's/.*:\((.*)\)$/\1/')
    namespace_action=$(grep -E -- '^(\([^)]*\))?--namespace=' <<<"$specs" | sed -E 's/.*:\((.*)\)$/\1/')
    same_set "zsh: --format completes every form the program names" "$program_forms" "$format_action"
    same_set "zsh: --namespace completes every @ alias the program names" "$named_aliases" \
        "$namespace_action"
    local option missing=""
    for option in -f+ --format= -n+ --namespace= -N+ --name= -C+ --count= --symbol=; do
        grep -qE -- "^(\([^)]*\))?$option" <<<"$specs" || missing+=" $option"
    done
    [ -z "$missing" ] && pass "zsh: the options with a value take it glued or apart" ||
        fail "zsh: the options with a value take it glued or apart" "missing:$missing"

    # What the line editor makes of a Tab: a unique match is inserted, whole, with a space after
    # it or the '=' of its value; nothing else is offered in its place.
    # line typed | the line after Tab
    local cases=(
        "stampwell --ver|stampwell --version "
        "stampwell --sym|stampwell --symbol="
        "stampwell --ins|stampwell --inspect "
        "stampwell -f hex --lo|stampwell -f hex --lower "
        "stampwell -f pl|stampwell -f plain "
        "stampwell --format=d|stampwell --format=define "
        "stampwell -s -n @x|stampwell -s -n @x500 "
        "stampwell --inspect 0f8f|stampwell --inspect 0f8f"
    )
    local row lines=() expected=() got
    for row in "${cases[@]}"; do
        lines+=("${row%%|*}")
        expected+=("${row#*|}")
    done
    local i=0
    while IFS= read -r got; do
        [ "$got" = "${expected[i]}" ] && pass "zsh: '${lines[i]}' and Tab give '${expected[i]}'" ||
            fail "zsh: '${lines[i]}' and Tab give '${expected[i]}'" "got: '$got'"
        i=$((i + 1))
    done < <(zsh_complete "${lines[@]}")
    [ $i -eq ${#lines[@]} ] || fail "zsh: the line editor answered every line" "$i of ${#lines[@]}"

    # Every option completes to itself from its shortest unambiguous beginning (an option that
    # begins another, such as --time, from the whole of it), long and short.
    local option prefix wrong="" prefixes=() options=()
    for option in $program_long_options $program_short_options; do
        options+=("$option")
        prefixes+=("stampwell $(unique_prefix "$option" "$program_long_options")")
    done
    i=0
    while IFS= read -r got; do
        option=${options[i]}
        case ${got#stampwell } in
            "$option " | "$option=") ;;
            "$option") [ "${prefixes[i]}" = "stampwell $option" ] || wrong+=" ${prefixes[i]}→'$got'" ;;
            # A short option's value begun, glued as getopt takes it (-n@).
            "$option"[!\ ]*) [[ $option == -? ]] || wrong+=" ${prefixes[i]#stampwell }→'$got'" ;;
            *) wrong+=" ${prefixes[i]#stampwell }→'$got'" ;;
        esac
        i=$((i + 1))
    done < <(zsh_complete "${prefixes[@]}")
    [ $i -eq ${#prefixes[@]} ] || wrong+=" (answered $i of ${#prefixes[@]})"
    [ -z "$wrong" ] && pass "zsh: every option completes to itself" ||
        fail "zsh: every option completes to itself" "${wrong# }"
}

# ---- fish -----------------------------------------------------------------------------------

# fish_complete LINE: what fish offers at the end of LINE, without the descriptions.
fish_complete() {
    fish -c 'complete -C $argv[1]' "$1" 2>&1 | cut -f1
}

test_fish() {
    local file=$work/prefix/share/fish/vendor_completions.d/stampwell.fish output
    if output=$(fish -n "$file" 2>&1); then pass "fish -n: the completion parses"; else
        fail "fish -n: the completion parses" "$output"
    fi
    # line typed | what is offered
    local cases=(
        "stampwell -f p|plain"
        "stampwell --format=u|--format=urn"
        "stampwell -fd|-fdefine"
        "stampwell -s -n @d|@dns"
        "stampwell -s --namespace=@x|--namespace=@x500"
        "stampwell -s -n @dns -N |"
        "stampwell --sym|--symbol"
        "stampwell --upper --lo|--lower"
        "stampwell --convert no|"
        "stampwell --extract no|notes.txt"
        "stampwell --rewrite -f plain no|notes.txt"
    )
    local row line expected got
    for row in "${cases[@]}"; do
        line=${row%%|*}
        expected=${row#*|}
        got=$(fish_complete "$line" | sort | tr '\n' ' ')
        got=${got% }
        [ "$got" = "$expected" ] && pass "fish: '$line' offers '$expected'" ||
            fail "fish: '$line' offers '$expected'" "got: '$got'"
    done
    same_set "fish completes every form the program names, and only those" \
        "$program_forms" "$(fish_complete 'stampwell -f ')"
    same_set "fish completes every @ alias the program names, and only those" \
        "$named_aliases" "$(fish_complete 'stampwell -s -n ')"
    check_options fish "$(fish_complete 'stampwell --')" \
        "$(fish_complete 'stampwell -' | grep -E -- '^-[^-]$')"

    # Every option completes to itself from its shortest unambiguous beginning.
    local option prefix offers wrong=""
    for option in $program_long_options; do
        prefix=$(unique_prefix "$option" "$program_long_options")
        offers=$(fish_complete "stampwell $prefix")
        grep -qx -- "$option" <<<"$offers" || wrong+=" $prefix→$(echo $offers)"
    done
    [ -z "$wrong" ] && pass "fish: every option completes to itself" ||
        fail "fish: every option completes to itself" "${wrong# }"
}

case $shell in
bash) test_bash ;;
zsh) test_zsh ;;
fish) test_fish ;;
*)
    echo "usage: $0 bash|zsh|fish BUILD_DIR PROGRAM" >&2
    exit 2
    ;;
esac
echo "completions ($shell): $failures failed"
[ "$failures" -eq 0 ]
