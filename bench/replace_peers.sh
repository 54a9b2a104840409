#!/usr/bin/env bash
# Replace speed of kwcli against sed -i on a copy of the search benchmark's corpus
# (copies of /usr/include). A literal, case-sensitive pattern without expression
# characters: both must leave byte-identical trees. Prints the wall-time ratio against
# sed over every file, and against sed over only the files that hold the pattern, since
# kwcli rewrites only the files with matches. Never part of the test run.
#
#   bench/replace_peers.sh           builds a Release kwcli in build-replace-bench/
#   KWCLI=/path/to/kwcli bench/replace_peers.sh
#   RUNS=3 MIN_MB=150 SOURCE=/usr/include PATTERN=uint32_t REPLACEMENT=u32_word
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/common.sh
source "$ROOT/bench/common.sh"
RUNS=${RUNS:-3}
MIN_MB=${MIN_MB:-150}
SOURCE=${SOURCE:-/usr/include}
PATTERN=${PATTERN:-uint32_t}
REPLACEMENT=${REPLACEMENT:-u32_word}

die() { echo "replace_peers: $*" >&2; exit 1; }

case "$PATTERN$REPLACEMENT" in
    *[][\\.^\$*+?\(\){}\|/\&]*) die "pick a pattern and replacement without expression characters" ;;
esac

build_kwcli() { build_release_kwcli "$ROOT/build-replace-bench"; }

make_corpus() {
    local corpus=$1
    copy_corpus "$corpus"
    echo "corpus: $CORPUS_MB MB in $(find "$corpus" -type f | wc -l) files," \
         "$(grep -rlF -- "$PATTERN" "$corpus" | wc -l) of them hold '$PATTERN'"
}

# A fresh copy of the pristine corpus in $1, caches warm; not timed.
fresh_copy() {
    rm -rf "$1"
    cp -a "$PRISTINE" "$1"
    find "$1" -type f -print0 | xargs -0 cat > /dev/null
}

seconds() { date +%s.%N; }
# One run's "wall cpu" seconds (CPU = user + system of the command and its children),
# from the start time $1 and the file /usr/bin/time wrote.
elapsed() {
    awk -v a="$1" -v b="$(seconds)" -v cpu="$(awk '{print $1 + $2}' "$WORK/cpu")" \
        'BEGIN {printf "%.3f %.3f\n", b - a, cpu}'
}
# The medians of the wall and the CPU column.
median() {
    local runs
    runs=$(cat)
    echo "$(cut -d' ' -f1 <<< "$runs" | sort -g | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}')" \
        "$(cut -d' ' -f2 <<< "$runs" | sort -g | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}')"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }

run_kwcli() {
    fresh_copy "$WORK/kw"
    local start
    start=$(seconds)
    /usr/bin/time -f "%U %S" -o "$WORK/cpu" \
        "$KWCLI" -c -r --replace "$REPLACEMENT" "$PATTERN" "$WORK/kw" > "$WORK/kw.out" 2> /dev/null || true
    elapsed "$start"
}

# sed -i over every file, or (with "matching") over the files grep lists.
run_sed() {
    fresh_copy "$WORK/sed"
    local start script
    if [ "${1:-}" = matching ]; then
        script='grep -rlFZ -- "$1" "$3" | xargs -0 -r sed -i "s/$1/$2/g"'
    else
        script='find "$3" -type f -print0 | xargs -0 sed -i "s/$1/$2/g"'
    fi
    start=$(seconds)
    /usr/bin/time -f "%U %S" -o "$WORK/cpu" \
        bash -c "$script" sed_run "$PATTERN" "$REPLACEMENT" "$WORK/sed"
    elapsed "$start"
}

build_kwcli
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PRISTINE=$WORK/pristine
make_corpus "$PRISTINE"

# Agreement first: the two trees after one run each must be byte-identical.
run_kwcli > /dev/null
run_sed > /dev/null
if diff -r -q "$WORK/kw" "$WORK/sed" > "$WORK/diff"; then
    echo "kwcli --replace and sed -i leave byte-identical trees" \
         "($(cut -f3 "$WORK/kw.out" | grep -c '^1$') files replaced)"
else
    echo "DISAGREE: $(wc -l < "$WORK/diff") files differ, e.g.:"
    head -5 "$WORK/diff"
    exit 1
fi

read -r kw kw_cpu <<< "$(for _ in $(seq "$RUNS"); do run_kwcli; done | median)"
read -r sed_all sed_all_cpu <<< "$(for _ in $(seq "$RUNS"); do run_sed; done | median)"
read -r sed_matching sed_matching_cpu <<< "$(for _ in $(seq "$RUNS"); do run_sed matching; done | median)"
echo "medians of $RUNS runs, wall (CPU = user + system) seconds: kwcli $kw ($kw_cpu)," \
     "sed -i on every file $sed_all ($sed_all_cpu)," \
     "grep -l | sed -i on the files with matches $sed_matching ($sed_matching_cpu)"
echo "kwcli / sed -i (every file):          wall $(ratio "$kw" "$sed_all")x" \
     "  CPU $(ratio "$kw_cpu" "$sed_all_cpu")x   (target: wall at most 0.5x)"
echo "kwcli / sed -i (files with matches):  wall $(ratio "$kw" "$sed_matching")x" \
     "  CPU $(ratio "$kw_cpu" "$sed_matching_cpu")x" \
     "  (what is left of the gain once sed skips the files without matches)"
