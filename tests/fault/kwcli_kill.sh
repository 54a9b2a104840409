#!/usr/bin/env bash
# Fault test of the one-step write-back: kwcli --replace on a large file is killed with
# SIGKILL at random moments, many times; after each kill the file must hold exactly its
# old or exactly its new contents. Prints how often each was seen and how many unfinished
# temporary files the kills left beside the target. Not part of ctest (it takes minutes).
#
#   tests/fault/kwcli_kill.sh [KWCLI]      default: build-replace/bin/kwcli
#   ROUNDS=40 SIZE_MB=200 WORK=/tmp (the defaults)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
KWCLI=${1:-$ROOT/build-replace/bin/kwcli}
ROUNDS=${ROUNDS:-40}
SIZE_MB=${SIZE_MB:-200}
WORK=$(mktemp -d "${WORK:-/tmp}/kwkill-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

[ -x "$KWCLI" ] || { echo "kwcli not found: $KWCLI" >&2; exit 2; }

# Old contents: numbered lines with a needle each; new contents: the same with a pin.
python3 - "$WORK" "$SIZE_MB" <<'PY'
import sys
work, size = sys.argv[1], int(sys.argv[2]) * 1024 * 1024
with open(work + "/old", "w") as old, open(work + "/new", "w") as new:
    written, n = 0, 0
    while written < size:
        block = "".join("line %d holds a needle and some more text\n" % i for i in range(n, n + 10000))
        old.write(block)
        new.write(block.replace("needle", "pin"))
        written += len(block)
        n += 10000
PY
mkdir "$WORK/t"
OLD=$(md5sum < "$WORK/old" | cut -d' ' -f1)
NEW=$(md5sum < "$WORK/new" | cut -d' ' -f1)

# One whole run, to pick kill moments across the run's length.
cp "$WORK/old" "$WORK/t/big.txt"
start=$(date +%s%N)
"$KWCLI" --replace pin needle "$WORK/t" big.txt > /dev/null 2>&1
full_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$(md5sum < "$WORK/t/big.txt" | cut -d' ' -f1)" = "$NEW" ] || { echo "a whole run gave wrong contents" >&2; exit 1; }
echo "file: $(du -m "$WORK/old" | cut -f1) MB; a whole replace takes ${full_ms} ms"

saw_old=0 saw_new=0 bad=0 leftovers=0
for round in $(seq "$ROUNDS"); do
    cp "$WORK/old" "$WORK/t/big.txt"
    sync "$WORK/t/big.txt"
    "$KWCLI" --replace pin needle "$WORK/t" big.txt > /dev/null 2>&1 &
    pid=$!
    delay_ms=$(( RANDOM * (full_ms + full_ms / 5) / 32768 ))
    sleep "$(awk -v ms="$delay_ms" 'BEGIN {printf "%.3f", ms / 1000}')"
    kill -KILL "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    sum=$(md5sum < "$WORK/t/big.txt" | cut -d' ' -f1)
    if [ "$sum" = "$OLD" ]; then
        saw_old=$((saw_old + 1))
    elif [ "$sum" = "$NEW" ]; then
        saw_new=$((saw_new + 1))
    else
        bad=$((bad + 1))
        echo "round $round (kill after ${delay_ms} ms): HALF-WRITTEN FILE" >&2
    fi
    extra=$(find "$WORK/t" -mindepth 1 ! -name big.txt | wc -l)
    leftovers=$((leftovers + extra))
    find "$WORK/t" -mindepth 1 ! -name big.txt -delete
done
echo "rounds: $ROUNDS; old contents: $saw_old; new contents: $saw_new; half-written: $bad;" \
     "unfinished temporary files left by kills: $leftovers"
[ "$bad" -eq 0 ]
