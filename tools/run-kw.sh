#!/usr/bin/env bash
# Installs what is missing, builds, and starts kw from the program folder build/bin/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
bash "$root/tools/build.sh" "$root/build"
if [[ -x "$root/build/bin/kw" ]]; then
    exec "$root/build/bin/kw"
fi
echo "Built into $root/build/bin/:"
ls "$root/build/bin"
echo "The kw window is not part of this build yet; the libraries and their tests are."
