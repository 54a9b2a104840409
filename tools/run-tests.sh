#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal build and
# once with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
bash "$root/tools/build.sh" "$root/build"
ctest --test-dir "$root/build" --output-on-failure --parallel "$(nproc)"
bash "$root/tools/build.sh" "$root/build-asan" -DKW_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DKW_BUILD_UI=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$root/build-asan" --output-on-failure --parallel "$(nproc)" -LE gui
