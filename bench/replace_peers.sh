#!/usr/bin/env bash
# Replace speed of kwcli against the usual shell pipelines, side by side in one run:
# `grep -l | xargs sed -i` and `rg -l | xargs sd`, each given only the files that hold
# the pattern (and, with TOOLS, `sed -i` over every file). kwcli makes every rewritten file durable
# before it counts as replaced; the peers leave their writes to the kernel.
# Two jobs by default, each on copies of /usr/include (symbolic links dropped):
#   heavy:  one copy, `return` -> `retval` (a third of the files are rewritten)
#   sparse: copies up to 150 MB, `uint32_t` -> `u32_word`
# Every tree must come out byte-identical to sed's. The tools take turns within each
# round (a fresh copy of the corpus before every run, written to disk and read into the
# cache untimed), so a change of load hits them alike; the load average is printed
# before each job. Never part of the test run.
#
#   bench/replace_peers.sh           builds a Release kwcli in build-replace-bench/
#   KWCLI=/path/to/kwcli bench/replace_peers.sh
#   RUNS=5 SOURCE=/usr/include TOOLS="kwcli grep_sed rg_sd" (the defaults; add sed_all
#   for sed -i over every file)
#   JOBS="return:retval:1 uint32_t:u32_word:150"   PATTERN:REPLACEMENT:MIN_MB each
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/common.sh
source "$ROOT/bench/common.sh"
RUNS=${RUNS:-5}
SOURCE=${SOURCE:-/usr/include}
JOBS=${JOBS:-"return:retval:1 uint32_t:u32_word:150"}

die() { echo "replace_peers: $*" >&2; exit 1; }

build_kwcli() { build_release_kwcli "$ROOT/build-replace-bench"; }

make_corpus() {
    local corpus=$1
    rm -rf "$corpus"
    copy_corpus "$corpus"
    echo "corpus: $CORPUS_MB MB in $(find "$corpus" -type f | wc -l) files" \
         "($CORPUS_COPIES copies of $SOURCE), $(grep -rlF -- "$PATTERN" "$corpus" | wc -l)" \
         "of them hold '$PATTERN'"
}

# A fresh copy of the pristine corpus in $1, on disk and in the cache; not timed.
fresh_copy() {
    rm -rf "$1"
    cp -a "$PRISTINE" "$1"
    sync
    find "$1" -type f -print0 | xargs -0 cat > /dev/null
}

seconds() { date +%s.%N; }
median_of() {  # column $2 of file $1
    cut -d' ' -f"$2" "$1" | sort -g | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }

# The tools as shell scripts over "$1" pattern, "$2" replacement, "$3" tree, "$4" kwcli.
declare -A SCRIPT=(
    [kwcli]='"$4" -c -r --replace "$2" "$1" "$3"'
    [grep_sed]='grep -rlFZ -- "$1" "$3" | xargs -0 -r sed -i "s/$1/$2/g"'
    # -uuu: hidden, ignored and binary files too, as grep and kwcli take them.
    [rg_sd]='rg -l0 -uuu -F -- "$1" "$3" | xargs -0 -r sd -s -- "$1" "$2"'
    [sed_all]='find "$3" -type f -print0 | xargs -0 sed -i "s/$1/$2/g"'
)
run_tool() {  # tool, tree
    bash -c "${SCRIPT[$1]}" _ "$PATTERN" "$REPLACEMENT" "$2" "$KWCLI"
}
# One run's "wall cpu" seconds (CPU = user + system of the tool and its children).
timed() {  # tool, tree
    local start
    start=$(seconds)
    /usr/bin/time -f "%U %S" -o "$WORK/cpu" \
        bash -c "${SCRIPT[$1]}" _ "$PATTERN" "$REPLACEMENT" "$2" "$KWCLI" > /dev/null 2>&1 || true
    awk -v a="$start" -v b="$(seconds)" -v cpu="$(awk '{print $1 + $2}' "$WORK/cpu")" \
        'BEGIN {printf "%.3f %.3f\n", b - a, cpu}'
}
TOOLS=${TOOLS:-"kwcli grep_sed rg_sd"}  # sed_all too on request: it takes long

run_job() {
    PATTERN=$1 REPLACEMENT=$2 MIN_MB=$3
    case "$PATTERN$REPLACEMENT" in
        *[][\\.^\$*+?\(\){}\|/\&]*) die "pick a pattern and replacement without expression characters" ;;
    esac
    echo
    echo "== job: '$PATTERN' -> '$REPLACEMENT'"
    make_corpus "$PRISTINE"

    # Agreement first: every tree after one run must be byte-identical to sed's.
    local tool
    for tool in $TOOLS; do
        fresh_copy "$WORK/$tool"
        run_tool "$tool" "$WORK/$tool" > "$WORK/$tool.out" 2> /dev/null || true
    done
    for tool in $TOOLS; do
        [ "$tool" = grep_sed ] && continue
        if ! diff -r -q "$WORK/$tool" "$WORK/grep_sed" > "$WORK/diff"; then
            echo "DISAGREE: $tool and grep | sed differ in $(wc -l < "$WORK/diff") files, e.g.:"
            head -5 "$WORK/diff"
            exit 1
        fi
    done
    echo "every tree is byte-identical to sed's ($(cut -f3 "$WORK/kwcli.out" | grep -c '^1$')" \
         "files replaced by kwcli)"

    echo "load average before the runs: $(cut -d' ' -f1-3 /proc/loadavg)"
    for tool in $TOOLS; do : > "$WORK/$tool.runs"; done
    for _ in $(seq "$RUNS"); do
        for tool in $TOOLS; do
            fresh_copy "$WORK/$tool"
            timed "$tool" "$WORK/$tool" >> "$WORK/$tool.runs"
        done
    done
    echo "load average after the runs:  $(cut -d' ' -f1-3 /proc/loadavg)"

    declare -A wall cpu
    for tool in $TOOLS; do
        wall[$tool]=$(median_of "$WORK/$tool.runs" 1)
        cpu[$tool]=$(median_of "$WORK/$tool.runs" 2)
    done
    echo "medians of $RUNS runs, wall seconds (CPU = user + system):"
    declare -A title=([kwcli]="kwcli --replace (durable)" [grep_sed]="grep -l | xargs sed -i"
                      [rg_sd]="rg -l | xargs sd" [sed_all]="sed -i on every file")
    for tool in $TOOLS; do
        printf '  %-34s %7s (%s)   runs: %s\n' "${title[$tool]}" "${wall[$tool]}" "${cpu[$tool]}" \
            "$(cut -d' ' -f1 "$WORK/$tool.runs" | tr '\n' ' ')"
    done
    local peer
    for peer in $TOOLS; do
        [ "$peer" = kwcli ] && continue
        printf '  kwcli / %-24s wall %sx   CPU %sx\n' "$peer:" \
            "$(ratio "${wall[kwcli]}" "${wall[$peer]}")" "$(ratio "${cpu[kwcli]}" "${cpu[$peer]}")"
    done
    for tool in $TOOLS; do rm -rf "${WORK:?}/$tool"; done
}

install_peer ripgrep rg
install_peer sd sd
build_kwcli
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PRISTINE=$WORK/pristine
echo "kwcli: $KWCLI; $(nproc) processors; target: kwcli at most 0.6x of both pipelines"
for job in $JOBS; do
    IFS=: read -r pattern replacement min_mb <<< "$job"
    run_job "$pattern" "$replacement" "$min_mb"
done
