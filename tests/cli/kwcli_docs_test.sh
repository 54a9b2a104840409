#!/usr/bin/env bash
# kwcli's manual page source and its bash completion know every option that
# `kwcli --help` lists, the manual page describes the replace statuses --help lists,
# and the completion offers the right words at each place.
#   kwcli_docs_test.sh KWCLI MAN_SOURCE COMPLETION
set -euo pipefail
kwcli=$1 man_source=$2 completion=$3
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# shellcheck source=/dev/null
source "$completion"
# Completes the last word of the given command line; the candidates, one per line.
complete_line() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _kwcli
    printf '%s\n' "${COMPREPLY[@]}"
}

mapfile -t options < <("$kwcli" --help | grep -oE '(^  |, )--?[a-z0-9][a-z0-9-]*' | sed 's/^[ ,]*//')
((${#options[@]} >= 15)) || fail "too few options read from --help: ${options[*]}"
for option in "${options[@]}" -h --help --version; do
    grep -qF -- "${option//-/\\-}" "$man_source" || fail "the manual page lacks $option"
    complete_line kwcli "$option" | grep -qxF -- "$option" || fail "no completion for $option"
done

# Both describe the same replace statuses.
help_statuses=$("$kwcli" --help | sed -n '/STATUS  /,/summary on standard error/p' |
    grep -oE '^ +(STATUS +)?[0-9] ' | grep -oE '[0-9]' | tr '\n' ' ')
man_statuses=$(sed -n '/^\.I STATUS$/,/^\.PP$/p' "$man_source" | grep -E '^\.B [0-9]$' |
    cut -c4- | tr '\n' ' ')
[[ -n $help_statuses && $help_statuses == "$man_statuses" ]] ||
    fail "replace statuses: --help lists '$help_statuses', the manual page '$man_statuses'"

# Values: archive kinds after -z (also bundled and after a comma), nothing for a
# replacement or a worker count, folders for FOLDERS (after ';' and '~' too).
work=$(mktemp -d "${TMPDIR:-/tmp}/kw-complete-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/engine" "$work/docs"
cd "$work"
check() {
    local want=$1
    shift
    local got
    got=$(complete_line "$@" | sort | tr '\n' ' ')
    [[ $got == "$want" ]] || fail "completing '$*': got '$got', want '$want'"
}
check "ace rar zip " kwcli -z ""
check "zip,rar " kwcli -rz zip,r
check "--read-only --replace " kwcli --re
check " " kwcli --replace ""
check " " kwcli -j ""
check " " kwcli -rj ""
check "docs/ " kwcli -rj 4 needle d
check "src/ " kwcli needle s
check "src/engine/ " kwcli -c needle src/e
check "~docs/ " kwcli needle src ";" "~d"
check "docs/ src/ " kwcli --replace "=" new needle ""
check " " kwcli needle src ""
echo "manual page and completion ok"
