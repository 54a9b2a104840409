#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal build, then the
# tests below the windows again with AddressSanitizer and UndefinedBehaviorSanitizer, and
# once more with ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
bash "$root/tools/build.sh" "$root/build"
ctest --test-dir "$root/build" --output-on-failure --parallel "$(nproc)"
bash "$root/tools/build.sh" "$root/build-asan" -DKW_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DKW_BUILD_UI=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$root/build-asan" --output-on-failure --parallel "$(nproc)" -LE gui
bash "$root/tools/build.sh" "$root/build-tsan" -DKW_TSAN=ON -DKW_BUILD_UI=OFF
TSAN_OPTIONS="suppressions=$root/tools/tsan-suppressions.txt second_deadlock_stack=1" \
    ctest --test-dir "$root/build-tsan" --output-on-failure --parallel "$(nproc)" -LE gui
