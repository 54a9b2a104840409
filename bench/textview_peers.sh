#!/usr/bin/env bash
# The text view control against QPlainTextEdit, side by side in one run, on a generated
# text of 4 million lines and about 200 MB (lines of source-like text of varying length,
# some with tabs). Each side runs in its own process (offscreen), RUNS times; the medians
# and their ratios are printed with the machine's load. Never part of the test run.
#
#   bench/textview_peers.sh          builds bench_textview (Release) in build-textview-bench/
#   BENCH=/path/to/bench_textview LINES=4000000 RUNS=3 bench/textview_peers.sh
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
LINES=${LINES:-4000000}
RUNS=${RUNS:-3}
WORK=${WORK:-$(mktemp -d)}
trap 'rm -rf "$WORK"' EXIT

if [ -z "${BENCH:-}" ]; then
    build=$ROOT/build-textview-bench
    echo "building a Release bench_textview in $build ..." >&2
    cmake -S "$ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKW_BUILD_BENCH=ON \
        -DKW_BUILD_TESTS=OFF > /dev/null
    cmake --build "$build" --parallel 2 --target bench_textview > /dev/null
    BENCH=$build/bin/bench_textview
fi

text=$WORK/text.txt
awk -v lines="$LINES" 'BEGIN {
    srand(7);
    for (i = 1; i <= lines; i++) {
        n = int(rand() * 80);
        line = (i % 9 == 0 ? "\t" : "    ") "value_" i " = compute(" n ");";
        while (length(line) < n) line = line " // padding text";
        print line;
    }
}' > "$text"
size_mb=$(( $(stat -c %s "$text") / 1048576 ))
echo "text: $LINES lines, $size_mb MB; load: $(cut -d' ' -f1-3 /proc/loadavg)"

# median NAME FILE...: the median of NAME's values over the runs' outputs.
median() {
    local name=$1
    shift
    grep -h "^$name " "$@" | awk '{print $2}' | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'
}

for run in $(seq "$RUNS"); do
    QT_QPA_PLATFORM=offscreen "$BENCH" view "$text" > "$WORK/view.$run"
    QT_QPA_PLATFORM=offscreen "$BENCH" plain "$text" > "$WORK/plain.$run"
done

printf '%-14s %12s %14s %8s\n' measure "text view" QPlainTextEdit ratio
for name in load_ms last_ms pagedown_ms rss_mb; do
    ours=$(median "$name" "$WORK"/view.*)
    theirs=$(median "$name" "$WORK"/plain.*)
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf (b > 0 ? "%.3f" : "-"), a / b }')
    printf '%-14s %12s %14s %8s\n' "$name" "$ours" "$theirs" "$ratio"
done
echo "memory at rest: $(awk -v a="$(median rss_mb "$WORK"/view.*)" -v s="$size_mb" \
    'BEGIN { printf "%.2f", a / s }') x the file size"
echo "slowest full-window paint at 1,000,000 fragments: $(median paint_max_ms "$WORK"/view.*) ms"
echo "load afterwards: $(cut -d' ' -f1-3 /proc/loadavg)"
