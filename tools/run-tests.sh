#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal build (which also
# checks that the sources are laid out as .clang-format asks), then the tests below the
# windows again with AddressSanitizer and UndefinedBehaviorSanitizer, and once more with
# ThreadSanitizer. Run as root (as CI does), the tests that skipped because
# root passes every permission check run again as a throwaway user. The last lines say
# how many tests passed, failed and were skipped, and how many of the skips are for
# fixtures missing from ../shared/fixtures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tools=$root/tools
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# Prints a build's figures and the skipped tests with their reasons (the tests that ran as
# the throwaway user count as they did there), and adds the figures to $results/totals.
summarise() {
    local stage=$1
    awk -F'\t' -v stage="$stage" -v totals="$results/totals" '
        FILENAME == ARGV[1] { user[$2] = $1; userWhy[$2] = $3; next }
        {
            status = $1; why = $3
            if (status == "notrun" && ($2 in user)) {
                status = user[$2]; why = userWhy[$2]
                if (status == "run") asUser++
            }
            if (status == "run") passed++
            else if (status == "fail") failed++
            else if (why ~ /shared\/fixtures/) { skipped++; fixtures++ }
            else { skipped++; others[++n] = "    " $2 ": " why }
        }
        END {
            printf "%s: %d passed (%d of them as the throwaway user), %d failed, %d skipped", \
                stage, passed, asUser, failed, skipped
            printf " (%d for missing fixtures)\n", fixtures
            for (i = 1; i <= n; i++) print others[i]
            printf "%d %d %d %d\n", passed, failed, skipped, fixtures >>totals
        }' "$results/$stage.user.tsv" "$results/$stage.tsv"
}

# run_tests STAGE DIR [ctest options]: the tests of the build in DIR; as root, those that
# skipped for a reason other than missing fixtures run again as a throwaway user.
run_tests() {
    local stage=$1 dir=$2 status=0
    shift 2
    ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" \
        --output-junit "$results/$stage.xml" "$@" || status=$?
    awk -f "$tools/ctest-results.awk" "$results/$stage.xml" >"$results/$stage.tsv"
    : >"$results/$stage.user.tsv"
    local skipped=()
    mapfile -t skipped < <(awk -F'\t' '$1 == "notrun" && $3 !~ /shared\/fixtures/ { print $2 }' \
        "$results/$stage.tsv")
    if ((status == 0 && ${#skipped[@]})) && [[ $(id -u) -eq 0 ]]; then
        bash "$tools/run-unprivileged.sh" "$dir" "$results/$stage.user.xml" "${skipped[@]}" ||
            status=$?
        if [[ -f $results/$stage.user.xml ]]; then
            awk -f "$tools/ctest-results.awk" "$results/$stage.user.xml" >"$results/$stage.user.tsv"
        fi
    fi
    summarise "$stage"
    return "$status"
}

bash "$tools/setup.sh"
bash "$tools/build.sh" "$root/build"
run_tests "Normal build" "$root/build"
bash "$tools/build.sh" "$root/build-asan" -DKW_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DKW_BUILD_UI=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_tests "AddressSanitizer build" "$root/build-asan" -LE gui
bash "$tools/build.sh" "$root/build-tsan" -DKW_TSAN=ON -DKW_BUILD_UI=OFF
TSAN_OPTIONS="suppressions=$tools/tsan-suppressions.txt second_deadlock_stack=1" \
    run_tests "ThreadSanitizer build" "$root/build-tsan" -LE gui

read -r passed failed skipped fixtures < <(awk '
    { p += $1; f += $2; s += $3; x += $4 } END { print p, f, s, x }' "$results/totals")
echo
fixture_folder=$(realpath -m "$root/../shared/fixtures")
if ((fixtures == 0)); then
    echo "Skipped for missing fixtures: none"
elif [[ -d $fixture_folder ]]; then
    echo "Skipped for missing fixtures: $fixtures tests (files missing from $fixture_folder)"
else
    echo "Skipped for missing fixtures: $fixtures tests ($fixture_folder is not there)"
fi
echo "Tests: $passed passed, $failed failed, $skipped skipped"
