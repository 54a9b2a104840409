#!/usr/bin/env bash
# Extraction speed of our ACE reader against Debian's unace on the ACE 1.0 fixtures, in
# one run: both extract the same archives (one process per archive, REPEAT times per
# timed run, files written on both sides), medians of RUNS runs, wall-time ratio printed.
# First checks that both give the same bytes; archives unace cannot read are listed and
# left out of the timing. Never part of the test run.
#
#   bench/ace_peers.sh          RUNS=5 REPEAT=20 FIXTURES=../shared/fixtures/archives/ace
#   ARCHIVES="ALCHT.ACE Patch.ace" bench/ace_peers.sh
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/common.sh
source "$ROOT/bench/common.sh"
RUNS=${RUNS:-5}
REPEAT=${REPEAT:-20}
FIXTURES=${FIXTURES:-$ROOT/../shared/fixtures/archives/ace}
# Every ACE 1.0 (LZ77) fixture that is not damaged on purpose, largest output first.
ARCHIVES=${ARCHIVES:-"ALCHT.ACE multivolume.ace Ace.method1.ace Ace.method1-solid.ace onefile.ace zdir.ace trps.ace Patch.ace"}

die() { echo "ace_peers: $*" >&2; exit 1; }

# Our driver, built with the release options straight from the reader's sources.
build_driver() {
    DRIVER=$WORK/ace_extract
    "${CXX:-c++}" -std=c++20 -O2 -DNDEBUG -Wall -Wextra -Werror -I "$ROOT" \
        -o "$DRIVER" "$ROOT/bench/ace_extract.cpp" "$ROOT"/engine/archive/ace/*.cpp \
        "$ROOT/platform/Crc32.cpp"
}

peer_extract() { (cd "$1" && unace x -y "$2" < /dev/null > /dev/null 2>&1) || true; }
our_extract() { "$DRIVER" "$1" "$2" 2> /dev/null || true; }

# Extracts $1 with both programs and compares every member unace wrote. Prints a row;
# returns 0 when the archive takes part in the timing.
compare_archive() {
    local name=$1 peer=$WORK/peer/$1 ours=$WORK/ours/$1 same=0 differ=0 missing=0
    mkdir -p "$peer" "$ours"
    peer_extract "$peer" "$FIXTURES/$name"
    our_extract "$ours" "$FIXTURES/$name"
    [ -s "$ours/manifest" ] || die "our reader extracted nothing from $name"
    while IFS=$'\t' read -r _ index member; do
        local file=$peer/${member//\\//}
        if [ ! -f "$file" ]; then
            missing=$((missing + 1))
        elif cmp -s "$file" "$ours/0.$index"; then
            same=$((same + 1))
        else
            differ=$((differ + 1))
            echo "  $name: $member differs" >&2
        fi
    done < "$ours/manifest"
    printf '  %-24s %4d members: %4d identical, %4d differ, %4d not written by unace\n' \
        "$name" $((same + differ + missing)) "$same" "$differ" "$missing"
    [ "$differ" -eq 0 ] || FAILED=1
    [ "$same" -gt 0 ] && [ "$missing" -eq 0 ] && [ "$differ" -eq 0 ]
}

# Wall seconds of one timed run: REPEAT rounds over the archives with the program $1.
timed_run() {
    local how=$1 start end
    start=$(date +%s.%N)
    for _ in $(seq "$REPEAT"); do
        for name in "${TIMED[@]}"; do "$how" "$WORK/$how/$name" "$FIXTURES/$name"; done
    done
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN {print b - a}'
}

median_time() {
    timed_run "$1" > /dev/null  # warm caches
    for _ in $(seq "$RUNS"); do timed_run "$1"; done | sort -g |
        awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}'
}

main() {
    [ -d "$FIXTURES" ] || die "no ACE fixtures in $FIXTURES"
    install_peer unace unace
    WORK=$(mktemp -d)
    trap 'rm -rf "$WORK"' EXIT
    build_driver
    mkdir -p "$WORK/peer_extract" "$WORK/our_extract"

    FAILED=0
    TIMED=()
    echo "bytes (unace x against our reader, member by member):"
    for name in $ARCHIVES; do
        if compare_archive "$name"; then
            TIMED+=("$name")
            mkdir -p "$WORK/peer_extract/$name" "$WORK/our_extract/$name"
        fi
    done
    [ "$FAILED" -eq 0 ] || die "unace and our reader disagree on the bytes above"
    [ "${#TIMED[@]}" -gt 0 ] || die "unace extracted none of the archives"

    local bytes=0
    for name in "${TIMED[@]}"; do
        bytes=$((bytes + $(find "$WORK/peer/$name" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}')))
    done
    echo
    echo "timed: ${TIMED[*]} ($bytes bytes out per round, $REPEAT rounds per run);" \
        "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); medians of $RUNS runs"
    local ours peer
    ours=$(median_time our_extract)
    peer=$(median_time peer_extract)
    printf '  %-10s %8.3f s\n  %-10s %8.3f s\n' "ours" "$ours" "unace" "$peer"
    echo "$ours $peer" | awk '{printf "  ratio ours / unace (wall): %.2fx (target <= 1.00x)\n", $1 / $2}'
}

main "$@"
