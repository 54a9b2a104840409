#!/usr/bin/env bash
# Start to first paint of the main window, with the start picture, five runs each with a
# cold settings file and with 100-entry histories. Target: under 1 s. Needs the windows
# built (build/bin/bench_start_paint, or the path given as $1). Runs offscreen unless DISPLAY is set.
set -euo pipefail
bin=${1:-$(cd "$(dirname "$0")/.." && pwd)/build/bin/bench_start_paint}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
for kind in cold histories; do
    for run in 1 2 3 4 5; do
        start=$(date +%s%N)
        "$bin" "$folder/kw" "$kind"
        echo "    process wall $(( ($(date +%s%N) - start) / 1000000 )) ms"
    done
done
