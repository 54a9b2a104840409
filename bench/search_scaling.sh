#!/usr/bin/env bash
# How kwcli's search scales with its workers, on a tree of many small files served from
# the page cache (1,000 folders of 100 files of about 1 KB; every tenth holds the word).
# For each worker count: median wall seconds of RUNS runs, CPU seconds, and per file the
# futex calls and context switches (perf, when it can count them); once pinned to one
# processor and once on all of them. With CALLGRIND=1 it also counts the instructions of
# each thread of one run under callgrind, and of the steps that run one at a time, which
# bounds what more processors could give. Never part of the test run.
#
#   bench/search_scaling.sh                  builds a Release kwcli in build-search-bench/
#   KWCLI=/path/to/kwcli TREE=/some/folder WORKERS="1 2 4 8 16" RUNS=5 CALLGRIND=1
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/common.sh
source "$ROOT/bench/common.sh"
RUNS=${RUNS:-5}
WORKERS=${WORKERS:-"1 2 4 8 16"}
WORD=${WORD:-define}

die() { echo "search_scaling: $*" >&2; exit 1; }

make_tree() {
    local tree=$1
    [ -d "$tree/d999" ] && return
    echo "writing 100,000 files into $tree ..." >&2
    python3 - "$tree" << 'EOF'
import os, sys
root = sys.argv[1]
for d in range(1000):
    folder = os.path.join(root, "d%d" % d)
    os.makedirs(folder, exist_ok=True)
    for f in range(100):
        with open(os.path.join(folder, "f%d.txt" % f), "w") as out:
            out.write(("some text line %d\n" % f) * 40 + ("define X\n" if f % 10 == 0 else ""))
EOF
}

# "wall cpu futex switches" of one run of "$@".
one_run() {
    local start end
    start=$(date +%s.%N)
    if [ "$PERF" = 1 ]; then
        perf stat -x, -o "$WORK/perf" -e syscalls:sys_enter_futex -e context-switches \
            -e task-clock "$@" > /dev/null 2>&1 || true
    else
        /usr/bin/time -f "%U %S %w" -o "$WORK/time" "$@" > /dev/null 2>&1 || true
    fi
    end=$(date +%s.%N)
    local wall
    wall=$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')
    if [ "$PERF" = 1 ]; then
        awk -F, -v w="$wall" '/futex/ {f = $1} /context-switches/ {c = $1}
            /task-clock/ {t = $1 / 1000} END {print w, t, f, c}' "$WORK/perf"
    else
        awk -v w="$wall" '{print w, $1 + $2, "-", $3}' "$WORK/time"
    fi
}

# The medians of each column over RUNS runs.
median_run() {
    "$@" > /dev/null 2>&1 || true
    for _ in $(seq "$RUNS"); do one_run "$@"; done > "$WORK/runs"
    local column out=""
    for column in 1 2 3 4; do
        out="$out $(cut -d' ' -f"$column" "$WORK/runs" | sort -g |
            awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}')"
    done
    echo "$out"
}

table() {
    local pin=$1
    echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
    printf '  %-8s %8s %8s %14s %16s\n' "workers" "wall s" "CPU s" "futex/file" "switches/file"
    local n row
    for n in $WORKERS; do
        # shellcheck disable=SC2086
        read -r -a row <<< "$(median_run $pin "$KWCLI" -j "$n" -r -c "$WORD" "$TREE")"
        printf '  %-8s %8.3f %8.3f %14s %16s\n' "$n" "${row[0]}" "${row[1]}" \
            "$(per_file "${row[2]}")" "$(per_file "${row[3]}")"
    done
}

per_file() { [ "$1" = "-" ] && echo "-" || awk -v n="$1" 'BEGIN {printf "%.3f", n / 100000}'; }

# Instructions per thread of one run with 4 workers. Two parts run on one thread at a
# time: the main thread (draining messages, queueing listed files) and the ordered
# hand-over (one worker at a time); the larger one bounds what more processors can give.
callgrind_breakdown() {
    command -v valgrind > /dev/null || { echo "(valgrind not installed)"; return; }
    echo
    echo "instructions per thread, one run with -j 4 under callgrind:"
    valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$WORK/cg.%p" \
        "$KWCLI" -j 4 -r -c "$WORD" "$TREE" > /dev/null 2>&1 || true
    local file total=0 main=0 handover=0 ir part
    for file in "$WORK"/cg.*-*; do
        ir=$(awk '/^summary:/ {print $2}' "$file")
        echo "  thread ${file##*-}: $ir"
        total=$((total + ir))
        [ "${file##*-}" = "01" ] && main=$ir
        part=$(callgrind_annotate --inclusive=yes "$file" 2> /dev/null |
            awk '/TThreadManager::HandOverInOrder\(/ {gsub(",", "", $1); print $1; exit}')
        handover=$((handover + ${part:-0}))
    done
    echo "  all threads: $total; main thread: $main; ordered hand-over: $handover"
    awk -v t="$total" -v m="$main" -v h="$handover" 'BEGIN {
        s = m > h ? m : h
        if (s > 0) printf "  the larger of the two is %.1f%% of the instructions: at most %.1fx from more processors\n", 100 * s / t, t / s }'
}

main() {
    build_release_kwcli "$ROOT/build-search-bench"
    [ -x "$KWCLI" ] || die "no kwcli at $KWCLI"
    WORK=$(mktemp -d)
    trap 'rm -rf "$WORK"' EXIT
    TREE=${TREE:-$WORK/tree}
    make_tree "$TREE"
    find "$TREE" -type f -print0 | xargs -0 cat > /dev/null
    PERF=0
    if perf stat -e syscalls:sys_enter_futex true > /dev/null 2>&1; then PERF=1; fi
    echo "kwcli: $KWCLI; $(nproc) processors; medians of $RUNS runs; tree $TREE"
    echo
    echo "pinned to one processor (taskset -c 0):"
    table "taskset -c 0"
    echo
    echo "on all $(nproc) processors:"
    table ""
    [ "${CALLGRIND:-0}" = 1 ] && callgrind_breakdown
    return 0
}

main "$@"
