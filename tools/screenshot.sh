#!/usr/bin/env bash
# Takes the README's screenshots of the real kw window under a virtual X server:
# a search over a small fixture tree (docs/screenshots/search.png), then Replace All
# (docs/screenshots/replace.png). Builds nothing: run it after a build.
#   tools/screenshot.sh [PROGRAM_FOLDER] [OUT_FOLDER]   (defaults build/bin, docs/screenshots)
# QT_SCALE_FACTOR passes through, so QT_SCALE_FACTOR=1.5 shows the window at 150%.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
out=$(mkdir -p "${2:-$root/docs/screenshots}" && cd "${2:-$root/docs/screenshots}" && pwd)
for tool in xvfb-run xdotool xwd convert; do
    command -v "$tool" >/dev/null || { echo "screenshot.sh needs $tool" >&2; exit 2; }
done
[[ -x "$bin/kw" ]] || { echo "no kw in $bin: build first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kw-shot-XXXXXX")
trap 'rm -rf "$work"' EXIT

# kw keeps its files beside itself: a program folder of its own keeps build/bin clean.
program="$work/program"
mkdir -p "$program"
cp "$bin/kw" "$bin/libZqRes.so" "$program/"
cp -r "$bin/lang" "$program/"
[[ -d "$bin/help" ]] && cp -r "$bin/help" "$program/"
tree="$work/project"
# The inputs come from their histories, as after an earlier run.
printf '[Search String]\r\n1=(thread)\r\n[Replace With]\r\n1=(worker)\r\n[Search Path]\r\n1=(%s)\r\n[Files Filter]\r\n1=(*.txt;*.md;*.h;*.cpp)\r\n' \
    "$tree" > "$program/kw.ini"

mkdir -p "$tree/src/engine" "$tree/docs" "$tree/notes"
printf 'The worker thread takes one file after another.\nEach thread reports back.\n' > "$tree/docs/design.txt"
printf '# Threads\n\nOne thread per folder, one search thread.\n' > "$tree/docs/threads.md"
printf 'void StartThread();\n// thread safety: main thread only\n' > "$tree/src/engine/worker.h"
printf 'int main() { StartThread(); }\n' > "$tree/src/main.cpp"
printf 'Nothing to see here.\n' > "$tree/notes/todo.txt"
for i in $(seq 1 12); do
    printf 'line %d of notes about the thread pool\n' "$i" > "$tree/notes/note$i.txt"
done
head -c 5000 /dev/zero | tr '\0' 'x' >> "$tree/notes/note3.txt"
printf '\nthread\n' >> "$tree/notes/note3.txt"

inner="$work/inner.sh"
cat > "$inner" <<INNER
set -euo pipefail
"$program/kw" &
kw=\$!
win=\$(xdotool search --sync --onlyvisible --name Seekwright | head -1)
sleep 1
shot() {
    eval "\$(xdotool getwindowgeometry --shell "\$win")"
    xwd -root -silent | convert xwd:- -crop "\${WIDTH}x\${HEIGHT}+\${X}+\${Y}" +repage "\$1"
}
# Without a window manager nothing moves the focus: give it to the newest window
# named like the program (the main window, or a box above it) before each key.
press() {
    local top
    top=\$(xdotool search --onlyvisible --name '.' 2>/dev/null | tail -1)
    xdotool windowfocus --sync "\${top:-\$win}" 2>/dev/null || true
    echo "key \$* to \$(xdotool getwindowname "\${top:-\$win}")" >&2
    xdotool key "\$@"
    sleep 1
}
press F5
sleep 2
press Return   # the search report
shot "$out/search.png"
press F7       # Replace All, then Yes
press Return
sleep 2
shot "$out/replace.png"
kill \$kw
wait \$kw 2>/dev/null || true
INNER
xvfb-run -a -s "-screen 0 1280x800x24" bash "$inner"
echo "wrote $out/search.png and $out/replace.png"
