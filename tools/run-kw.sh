#!/usr/bin/env bash
# Installs what is missing, builds, and starts kw from the program folder build/bin/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
bash "$root/tools/build.sh" "$root/build"
exec "$root/build/bin/kw" "$@"
