#!/usr/bin/env bash
# Fault test of the one-step write-back: kwcli --replace over a large file and many
# small ones in several folders (which are replaced in batches) is killed with SIGKILL
# at random moments, many times; after each kill every file must hold exactly its old
# or exactly its new contents. Prints how often each was seen, how many files were
# mixed, and how many unfinished work files the kills left beside the targets. Not part
# of ctest (it takes minutes).
#
#   tests/fault/kwcli_kill.sh [KWCLI]      default: build-replace/bin/kwcli
#   ROUNDS=40 SIZE_MB=200 SMALL=2000 WORK=/tmp (the defaults)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
KWCLI=${1:-$ROOT/build-replace/bin/kwcli}
ROUNDS=${ROUNDS:-40}
SIZE_MB=${SIZE_MB:-200}
SMALL=${SMALL:-2000}
WORK=$(mktemp -d "${WORK:-/tmp}/kwkill-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

[ -x "$KWCLI" ] || { echo "kwcli not found: $KWCLI" >&2; exit 2; }

# Old contents: numbered lines with a needle each; new contents: the same with a pin.
# The small files hold a few such lines each, their number in the first, spread over
# 20 folders; old/ and new/ hold the whole tree as it is before and after.
python3 - "$WORK" "$SIZE_MB" "$SMALL" <<'PY'
import os, sys
work, size, small = sys.argv[1], int(sys.argv[2]) * 1024 * 1024, int(sys.argv[3])
for side in ("old", "new"):
    os.makedirs(os.path.join(work, side))
with open(work + "/old/big.txt", "w") as old, open(work + "/new/big.txt", "w") as new:
    written, n = 0, 0
    while written < size:
        block = "".join("line %d holds a needle and some more text\n" % i for i in range(n, n + 10000))
        old.write(block)
        new.write(block.replace("needle", "pin"))
        written += len(block)
        n += 10000
for i in range(small):
    text = "".join("file %d line %d holds a needle\n" % (i, k) for k in range(1 + i % 50))
    for side, word in (("old", "needle"), ("new", "pin")):
        folder = os.path.join(work, side, "d%02d" % (i % 20))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "f%d.txt" % i), "w") as f:
            f.write(text.replace("needle", word))
PY
(cd "$WORK/old" && find . -type f | sort | xargs md5sum) > "$WORK/old.sums"
(cd "$WORK/new" && find . -type f | sort | xargs md5sum) > "$WORK/new.sums"
FILES=$(wc -l < "$WORK/old.sums")

fresh_tree() {
    rm -rf "$WORK/t"
    cp -a "$WORK/old" "$WORK/t"
    sync
}

# One whole run, to pick kill moments across the run's length.
fresh_tree
start=$(date +%s%N)
"$KWCLI" -r --replace pin needle "$WORK/t" > /dev/null 2>&1 || true
full_ms=$(( ($(date +%s%N) - start) / 1000000 ))
(cd "$WORK/t" && find . -type f | sort | xargs md5sum) | cmp -s - "$WORK/new.sums" ||
    { echo "a whole run gave wrong contents" >&2; exit 1; }
echo "$FILES files, $(du -sm "$WORK/old" | cut -f1) MB; a whole replace takes ${full_ms} ms"

saw_old=0 saw_new=0 mixed=0 leftovers=0
for round in $(seq "$ROUNDS"); do
    fresh_tree
    "$KWCLI" -r --replace pin needle "$WORK/t" > /dev/null 2>&1 &
    pid=$!
    delay_ms=$(( RANDOM * (full_ms + full_ms / 5) / 32768 ))
    sleep "$(awk -v ms="$delay_ms" 'BEGIN {printf "%.3f", ms / 1000}')"
    kill -KILL "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    # Every target against its old and its new sum; work files are counted apart.
    find "$WORK/t" -type f -name '.~kw*' > "$WORK/extra"
    leftovers=$((leftovers + $(wc -l < "$WORK/extra")))
    (cd "$WORK/t" && find . -type f ! -name '.~kw*' | sort | xargs md5sum) > "$WORK/sums"
    counts=$(awk 'FNR == NR { old[$2] = $1; next }
                  FILENAME == ARGV[2] { new[$2] = $1; next }
                  { if ($1 == old[$2]) o++; else if ($1 == new[$2]) n++; else m++ }
                  END { printf "%d %d %d", o, n, m }' "$WORK/old.sums" "$WORK/new.sums" "$WORK/sums")
    read -r o n m <<< "$counts"
    missing=$((FILES - o - n - m))
    saw_old=$((saw_old + o)) saw_new=$((saw_new + n)) mixed=$((mixed + m + missing))
    if [ "$m" -gt 0 ] || [ "$missing" -gt 0 ]; then
        echo "round $round (kill after ${delay_ms} ms): $m MIXED FILES, $missing MISSING" >&2
    fi
done
echo "rounds: $ROUNDS of $FILES files; old contents: $saw_old; new contents: $saw_new;" \
     "mixed or missing: $mixed; unfinished work files left by kills: $leftovers"
[ "$mixed" -eq 0 ]
