#!/usr/bin/env bash
# Peak memory (maximum resident set, from GNU time) of kwcli jobs that hold every match
# of a file: a 20 MiB file of one repeated letter (21 million matches) searched with
# --matches and --json --matches, replaced as plain text and with an expression and a
# group, and counted without --matches for the floor. Then one line of LINE_MB MiB of
# the letter (524 million matches by default, 17 GB of records) with a match memory
# limit of LIMIT_MB: the file must be named with its reason and the peak stay near the
# limit plus the file's view, instead of the process growing until it is killed.
# Never part of the test run.
#
#   bench/match_memory.sh                 builds a Release kwcli in build-memory-bench/
#   KWCLI=/path/to/kwcli bench/match_memory.sh
#   MB=20 LINE_MB=500 LIMIT_MB=1024 (the defaults; LINE_MB=0 leaves the long line out)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/common.sh
source "$ROOT/bench/common.sh"
MB=${MB:-20}
LINE_MB=${LINE_MB:-500}
LIMIT_MB=${LIMIT_MB:-1024}

die() { echo "match_memory: $*" >&2; exit 1; }

[ -x /usr/bin/time ] || die "GNU time is needed (apt-get install time)"
build_release_kwcli "$ROOT/build-memory-bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A private portable copy of kwcli, whose kw.ini sets the limit (and whose result log
# stays beside it).
program=$work/program
mkdir -p "$program"
cp "$KWCLI" "$program/kwcli"
cp -r "$(dirname "$KWCLI")/lang" "$program/lang"
printf '[Option]\r\n' > "$program/kw.ini"

letters() { head -c "$(($2 * 1024 * 1024))" /dev/zero | tr '\0' a > "$1"; }

# Runs kwcli with the arguments, the tree as its last; prints peak, time and exit status.
measure() {
    local name=$1 tree=$2
    shift 2
    local status=0
    /usr/bin/time -f '%M %e' -o "$work/time" "$program/kwcli" "$@" "$tree" \
        > /dev/null 2> "$work/err" || status=$?
    read -r kb seconds < <(tail -n 1 "$work/time")  # after a note of a failed exit
    printf '%-34s %8d MB %7.2f s  exit %d\n' "$name" $((kb / 1024)) "$seconds" "$status"
}

tree=$work/tree
mkdir -p "$tree"
letters "$tree/a.txt" "$MB"
echo "$MB MiB of one letter: $((MB * 1024 * 1024)) matches of 'a'"
measure "count only" "$tree" a
measure "--matches" "$tree" --matches a
measure "--json --matches" "$tree" --json --matches a
measure "--replace" "$tree" --replace b a
letters "$tree/a.txt" "$MB"
measure "-e --replace with a group" "$tree" -e --replace '\1b' '(a)'

[ "$LINE_MB" -gt 0 ] || exit 0
rm -f "$tree/a.txt"
letters "$tree/a.txt" "$LINE_MB"
printf '[Option]\r\nMatch Memory=%d\r\n' "$LIMIT_MB" > "$program/kw.ini"
echo "one line of $LINE_MB MiB, Match Memory=$LIMIT_MB"
measure "--matches" "$tree" --matches a
grep -q "$tree/a.txt: " "$work/err" || die "the file was not named as not searched"
sed -n 1p "$work/err"
