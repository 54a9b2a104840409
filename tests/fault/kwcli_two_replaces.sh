#!/usr/bin/env bash
# Two kwcli --replace runs at once over one tree: one replaces "alpha" by a longer
# word, the other "beta" by a shorter one (so offsets found before the other run's
# change point elsewhere after it), in the same 2,000 files, without and with --backup,
# for several rounds. Each file must end up with exactly the changes of the runs that
# report it replaced (status 1); a run that finds the file changed by the other one
# leaves it alone and says so (status 9, the file "changed after it was searched" or
# "changed while being replaced"). With --backup every
# file a run replaced has its .Bak, holding the file as it was before that replace, and
# every path the backup list names exists. No work file or conflict copy is left.
# Both runs take only *.txt: with every file, each run would also replace in the other
# one's backups and work files, which is what it was asked to do but not this test.
# Prints per round how many files each run replaced and refused.
#
#   tests/fault/kwcli_two_replaces.sh [KWCLI]      default: build/bin/kwcli
#   ROUNDS=10 FILES=2000 WORK=/tmp (the defaults)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
KWCLI=${1:-$ROOT/build/bin/kwcli}
ROUNDS=${ROUNDS:-10}
FILES=${FILES:-2000}
WORK=$(mktemp -d "${WORK:-/tmp}/kwtwo-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

[ -x "$KWCLI" ] || { echo "kwcli not found: $KWCLI" >&2; exit 2; }

# A program folder of our own, so the runs' backup list and log are this test's alone
# (both runs share it, as two runs of one user do).
BIN=$(dirname "$KWCLI")
mkdir "$WORK/prog"
cp -a "$KWCLI" "$BIN/lang" "$WORK/prog/"
for extra in "$BIN"/*.so "$BIN/kw.portable"; do [ -e "$extra" ] && cp -a "$extra" "$WORK/prog/"; done
touch "$WORK/prog/kw.portable"
PROG=$WORK/prog/$(basename "$KWCLI")

python3 - "$WORK/old" "$FILES" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    folder = os.path.join(root, "d%02d" % (i % 20))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%d.txt" % i), "w") as f:
        f.write("".join("file %d line %d: alpha and beta\n" % (i, k) for k in range(1 + i % 30)))
PY

failed=0
for backup in "" "--backup"; do
    for round in $(seq "$ROUNDS"); do
        rm -rf "$WORK/t" "$WORK/prog/Backup.lst"
        cp -a "$WORK/old" "$WORK/t"
        start=$(date +%s%N)
        "$PROG" -r $backup --replace ALPHA-ALPHA alpha "$WORK/t" '*.txt' > "$WORK/a.out" 2> "$WORK/a.err" &
        a=$!
        "$PROG" -r $backup --replace B beta "$WORK/t" '*.txt' > "$WORK/b.out" 2> "$WORK/b.err" &
        b=$!
        wait "$a" || true
        wait "$b" || true
        ms=$(( ($(date +%s%N) - start) / 1000000 ))
        if ! python3 - "$WORK" "${backup:+1}" "$round" "$ms" <<'PY'; then failed=1; fi
import os, sys
work, backup, round_, ms = sys.argv[1], sys.argv[2] == "1", sys.argv[3], sys.argv[4]
old, tree = work + "/old/", work + "/t/"
problems = []

def statuses(run):
    found = {}
    with open("%s/%s.out" % (work, run), encoding="utf-8") as out:
        for line in out:
            path, hits, status = line.rstrip("\n").split("\t")
            found[path] = int(status)
    reasons = {}
    with open("%s/%s.err" % (work, run), encoding="utf-8") as err:
        for line in err:
            if line.startswith("kwcli: " + tree):
                path, _, reason = line[len("kwcli: "):].rstrip("\n").partition(": ")
                reasons[path] = reason
            elif tree in line:  # a file the run could not search, named with its reason
                path = tree + line.split(tree, 1)[1].split(" ", 1)[0].rstrip(":")
                reasons[path] = "not searched: " + line.strip()
    return found, reasons

(a, a_why), (b, b_why) = statuses("a"), statuses("b")
NEW = {"alpha": "ALPHA-ALPHA", "beta": "B"}
REFUSALS = ("changed after it was searched", "changed while being replaced")
counts = {"both": 0, "alpha only": 0, "beta only": 0, "refused": 0, "not searched": 0,
          "not listed": 0}
for folder, _, names in os.walk(old):
    for name in names:
        rel = os.path.relpath(os.path.join(folder, name), old)
        path = tree + rel
        original = open(old + rel, encoding="utf-8").read()
        expected, before = original, {}
        for run, word, statuses_, why in (("a", "alpha", a, a_why), ("b", "beta", b, b_why)):
            status = statuses_.get(path)
            if status == 9 and any(r in why.get(path, "") for r in REFUSALS):
                counts["refused"] += 1
            elif status == 1:
                expected = expected.replace(word, NEW[word])
            elif status is None and why.get(path, "").startswith("not searched"):
                counts["not searched"] += 1
                print("  run %s %s" % (run, why[path]))
            elif status is None and path not in why:
                # Not a lost change (the contents are checked below all the same), but a
                # file the run passed over without a word: a search takes a file for one
                # it met before when the other run's new file got that one's inode number.
                counts["not listed"] += 1
                print("  run %s did not list %s" % (run, rel))
            else:
                problems.append("%s: run %s gave status %s (%s)" % (rel, run, status, why.get(path)))
        replaced = [run for run, s in (("alpha", a), ("beta", b)) if s.get(path) == 1]
        if len(replaced) == 2:
            counts["both"] += 1
        elif replaced:
            counts[replaced[0] + " only"] += 1
        actual = open(path, encoding="utf-8").read()
        if actual != expected:
            problems.append("%s: a change is missing on disk (replaced by %s)" % (rel, replaced))
        if backup and replaced:
            if not os.path.exists(path + ".Bak"):
                problems.append("%s: replaced, but no .Bak" % rel)
            else:
                held = open(path + ".Bak", encoding="utf-8").read()
                earlier = [original] + [original.replace(w, NEW[w]) for w in NEW]
                if held not in earlier or (len(replaced) == 1 and held != original):
                    problems.append("%s: the .Bak holds neither state before a replace" % rel)
listed = 0
if backup:
    with open(work + "/prog/Backup.lst", encoding="utf-8", newline="") as lst:
        for line in lst.read().split("\r\n"):
            if line:
                listed += 1
                if not os.path.exists(line):
                    problems.append("the backup list names a missing file: " + line)
leftovers = [n for _, _, names in os.walk(tree) for n in names if n.startswith(".~kw") or "~kw-conflict" in n]
if leftovers:
    problems.append("left beside the files: %s" % leftovers[:5])
print("%s round %s: %d ms; replaced by both %d, only alpha %d, only beta %d; refused as changed %d;"
      " not searched %d; not listed %d%s"
      % ("backup" if backup else "plain ", round_, int(ms), counts["both"], counts["alpha only"],
         counts["beta only"], counts["refused"], counts["not searched"], counts["not listed"],
         "; backup list %d lines" % listed if backup else ""))
for p in problems[:10]:
    print("  " + p, file=sys.stderr)
if problems:
    print("  %d problems" % len(problems), file=sys.stderr)
sys.exit(1 if problems else 0)
PY
    done
done
exit "$failed"
