#!/usr/bin/env bash
# Search speed of kwcli against ripgrep on one corpus of real source text: copies of
# /usr/include until the corpus holds at least 150 MB, warm caches, medians of 5 runs.
# Checks first that both count the same matches, then prints wall-time ratios (kwcli
# with its default workers against rg, and kwcli -j 1 against rg -j1), the same rows
# pinned to one and to two processors with taskset, and kwcli's peak memory. Never part
# of the test run.
#
# The expression rows run kwcli on one core (pinned with taskset, and with -j 1 where it
# has that option) against rg -j1 pinned to the same core, the two alternating run by
# run, with the machine's load printed for each row; and, where bench_regexpr is built,
# the expression automaton's largest cache for each.
#
#   bench/search_peers.sh            builds a Release kwcli in build-search-bench/
#   KWCLI=/path/to/kwcli bench/search_peers.sh
#   BENCH_REGEXPR=/path/to/bench_regexpr   for the cache figures (else looked for beside
#                                          kwcli; it needs Google Benchmark and PCRE2)
#   RUNS=5 MIN_MB=150 SOURCE=/usr/include COMMON=define RARE=interpolate (the defaults)
#   SCALING=0                skips the taskset rows
#   EXPRESSIONS_ONLY=1       only the expression rows
#   CORPUS_DIR=/some/folder  measures on that folder as it is (no copying), so runs
#                            before and after a change can share one corpus
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/common.sh
source "$ROOT/bench/common.sh"
RUNS=${RUNS:-5}
MIN_MB=${MIN_MB:-150}
SOURCE=${SOURCE:-/usr/include}
# kwcli folds ASCII letters only; ripgrep runs with --no-unicode to do the same, and
# the words avoid k and s, whose Unicode folds (Kelvin sign, long s) would differ.
COMMON=${COMMON:-define}
RARE=${RARE:-interpolate}
EXPRESSION=${EXPRESSION:-'(u?int)(8|16|32|64)_t'}  # the expression row of the worker tables
EXPRESSIONS_ONLY=${EXPRESSIONS_ONLY:-0}
TEN_WORDS='static|inline|extern|const|struct|union|enum|typedef|unsigned|volatile'

die() { echo "search_peers: $*" >&2; exit 1; }

build_kwcli() {
    build_release_kwcli "$ROOT/build-search-bench"
    if [ -z "${BENCH_REGEXPR:-}" ]; then
        BENCH_REGEXPR=$(dirname "$KWCLI")/bench_regexpr
        if [ ! -x "$BENCH_REGEXPR" ] && [ "$KWCLI" = "$ROOT/build-search-bench/bin/kwcli" ]; then
            cmake -S "$ROOT" -B "$ROOT/build-search-bench" -DKW_BUILD_BENCH=ON > /dev/null
            cmake --build "$ROOT/build-search-bench" --parallel 2 --target bench_regexpr \
                > /dev/null 2>&1 || true
        fi
    fi
}

make_corpus() {
    local corpus=$1
    copy_corpus "$corpus"
    echo "corpus: $CORPUS_MB MB in $(find "$corpus" -type f | wc -l) files ($CORPUS_COPIES copies of $SOURCE)"
}

warm_caches() {
    find "$1" -type f -print0 | xargs -0 cat > /dev/null
}

# Wall and CPU (user + system) seconds of one run of "$@"; its standard output goes
# to $OUT. CPU time is shown beside the wall time because the machine may be shared.
timed_run() {
    local start end
    start=$(date +%s.%N)
    /usr/bin/time -f "%U %S" -o "$WORK/cpu" "$@" > "$OUT" 2> /dev/null || true
    end=$(date +%s.%N)
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}') $(awk '{print $1 + $2}' "$WORK/cpu")"
}

# "wall cpu": the medians of RUNS runs of "$@", after one untimed run.
median_time() {
    local runs=()
    "$@" > /dev/null 2>&1 || true
    for _ in $(seq "$RUNS"); do runs+=("$(timed_run "$@")"); done
    printf '%s\n' "${runs[@]}" > "$WORK/runs"
    echo "$(median_of 1) $(median_of 2)"
}

# The median of column $1 of $WORK/runs.
median_of() {
    cut -d' ' -f"$1" "$WORK/runs" | sort -g | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}'
}

# Total matches in kwcli's PATH<TAB>HITS lines and in ripgrep's PATH:COUNT lines.
kw_total() { awk -F'\t' '{s += $2} END {print s + 0}' "$1"; }
rg_total() { awk -F: '{s += $NF} END {print s + 0}' "$1"; }

count_with() {
    local how=$1
    shift
    "$@" > "$OUT" 2> /dev/null || true
    "$how" "$OUT"
}

FAILED=0
check_agree() {
    local name=$1 ours=$2 theirs=$3 peer=$4
    if [ "$ours" = "$theirs" ]; then
        printf '  %-30s %10s matches, agrees with %s\n' "$name" "$ours" "$peer"
    else
        printf '  %-30s %10s matches, but %s counts %s  <-- DISAGREE\n' \
            "$name" "$ours" "$peer" "$theirs"
        FAILED=1
    fi
}

ratio() { echo "$1 $2" | awk '{printf "%.2f", ($2 > 0 ? $1 / $2 : 0)}'; }

# One row: kwcli with its default workers against ripgrep with its own, and kwcli -j 1
# against rg -j1; $PIN (a taskset prefix, or empty) runs every command on those processors.
# $1 name, $2 "kwcli args", $3 "ripgrep args" (word or expression last in each).
bench_row() {
    local name=$1 kw_args=$2 rg_args=$3 kw kw1 rg1 rg
    local -
    set -f  # the arguments are split at blanks, never expanded as file names
    # shellcheck disable=SC2086
    {
        read -r -a kw <<< "$(median_time $PIN "$KWCLI" -r $kw_args "$CORPUS")"
        read -r -a rg <<< "$(median_time $PIN rg -a -uuu --count-matches $rg_args "$CORPUS")"
        read -r -a kw1 <<< "$(median_time $PIN "$KWCLI" -j 1 -r $kw_args "$CORPUS")"
        read -r -a rg1 <<< "$(median_time $PIN rg -j1 -a -uuu --count-matches $rg_args "$CORPUS")"
    }
    printf '  %-26s %7.3f %7.3f %6s   %7.3f %7.3f %6s   %5.2f %5.2f\n' "$name" \
        "${kw[0]}" "${rg[0]}" "$(ratio "${kw[0]}" "${rg[0]}")" \
        "${kw1[0]}" "${rg1[0]}" "$(ratio "${kw1[0]}" "${rg1[0]}")" "${kw[1]}" "${rg[1]}"
}

bench_table() {
    echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
    printf '  %-26s %7s %7s %6s   %7s %7s %6s   %5s %5s\n' "search" "kwcli" "rg" "ratio" \
        "kw -j1" "rg -j1" "ratio" "CPU" "rg CPU"
    for word in "$COMMON" "$RARE"; do
        bench_row "'$word' match case" "-c $word" "-F -s $word"
        bench_row "'$word' ignore case" "$word" "-F -i --no-unicode $word"
        bench_row "'$word' whole word" "-c -w $word" "-F -s -w $word"
    done
    bench_row "expression" "-c -e $EXPRESSION" "-s $EXPRESSION"
    echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
}

# The expression rows: kwcli and rg -j1 on one core, alternating; medians of RUNS.
# $1 name, $2 kwcli flag ("-c" or "" for ignore case), $3 ripgrep flag, $4 expression,
# $5 ripgrep flag for the count check ("-U" where a match may span lines, which
# ripgrep's line-by-line search does not find; its time is shown beside).
expression_row() {
    local name=$1 kw_flag=$2 rg_flag=$3 expression=$4 count_flag=$5
    local kw_cmd=("${KW_ONE_CORE[@]}" -r)
    [ -n "$kw_flag" ] && kw_cmd+=("$kw_flag")
    kw_cmd+=(-e "$expression" "$CORPUS")
    # Our classes are byte-based: (?-u) gives ripgrep the same \w, \s and case folding.
    local rg_cmd=(taskset -c 0 rg -j1 -a -uuu --count-matches "$rg_flag" "(?-u)$expression" "$CORPUS")
    local ours theirs
    ours=$(count_with kw_total "${kw_cmd[@]}")
    if [ -n "$count_flag" ]; then
        theirs=$(count_with rg_total "${rg_cmd[@]:0:8}" "$count_flag" "${rg_cmd[@]:8}")
        check_agree "$name" "$ours" "$theirs" "rg $count_flag"
    else
        theirs=$(count_with rg_total "${rg_cmd[@]}")
        check_agree "$name" "$ours" "$theirs" "rg"
    fi
    local load
    load=$(cut -d' ' -f1 /proc/loadavg)
    "${kw_cmd[@]}" > /dev/null 2>&1 || true
    "${rg_cmd[@]}" > /dev/null 2>&1 || true
    alternating_row "$name" "$load" kw_cmd rg_cmd
    if [ -n "$count_flag" ]; then
        local rg_u=("${rg_cmd[@]:0:8}" "$count_flag" "${rg_cmd[@]:8}") rg
        read -r -a rg <<< "$(median_time "${rg_u[@]}")"
        EXPRESSION_TABLE+=("$(printf '  %-34s %7s %7.3f %9s   %5s %5.2f' "  (rg $count_flag -j1, same rule)" "" \
            "${rg[0]}" "$(ratio "${KW_MEDIANS[0]}" "${rg[0]}")" "" "${rg[1]}")")
    fi
    if [ -x "${BENCH_REGEXPR:-}" ]; then
        CACHE_TABLE+=("$(printf '  %-34s %s' "$name" "$(KW_BENCH_CORPUS=$CORPUS KW_BENCH_MB=100000 \
            "$BENCH_REGEXPR" --cache "$expression" "$([ -z "$kw_flag" ] && echo i)" | tail -1)")")
    fi
    MEMORY_NAMES+=("$name")
    MEMORY_COUNTS+=("$ours")
    MEMORY_EXPRESSIONS+=("$expression")
    MEMORY_FLAGS+=("$kw_flag")
}

# For reference, the same one-core comparison for a rare literal without an expression:
# the cost of walking, opening and reading the files, which no expression can go below.
floor_row() {
    local kw_cmd=("${KW_ONE_CORE[@]}" -r -c "$RARE" "$CORPUS")
    local rg_cmd=(taskset -c 0 rg -j1 -a -uuu --count-matches -F -s "$RARE" "$CORPUS")
    alternating_row "(floor: plain '$RARE')" "$(cut -d' ' -f1 /proc/loadavg)" kw_cmd rg_cmd
}

# Times the two commands (names of arrays) in turns, RUNS times each, so that a change of
# load hits both alike; adds their row to the expression table and leaves kwcli's median
# "wall cpu" in KW_MEDIANS.
alternating_row() {
    local name=$1 load=$2 i kw rg
    local -n kw_run=$3 rg_run=$4
    : > "$WORK/kw_runs"
    : > "$WORK/rg_runs"
    for i in $(seq "$RUNS"); do
        timed_run "${kw_run[@]}" >> "$WORK/kw_runs"
        timed_run "${rg_run[@]}" >> "$WORK/rg_runs"
    done
    cp "$WORK/kw_runs" "$WORK/runs"
    read -r -a kw <<< "$(median_of 1) $(median_of 2)"
    cp "$WORK/rg_runs" "$WORK/runs"
    read -r -a rg <<< "$(median_of 1) $(median_of 2)"
    EXPRESSION_TABLE+=("$(printf '  %-34s %7.3f %7.3f %9s   %5.2f %5.2f %9s   %5s' "$name" \
        "${kw[0]}" "${rg[0]}" "$(ratio "${kw[0]}" "${rg[0]}")" "${kw[1]}" "${rg[1]}" \
        "$(ratio "${kw[1]}" "${rg[1]}")" "$load")")
    KW_MEDIANS=("${kw[@]}")
}

expression_memory() {
    local i
    for i in "${!MEMORY_NAMES[@]}"; do
        local flags=(-r)
        [ -n "${MEMORY_FLAGS[$i]}" ] && flags+=("${MEMORY_FLAGS[$i]}")
        peak_memory "${MEMORY_NAMES[$i]}" "${MEMORY_COUNTS[$i]}" "$KWCLI" "${flags[@]}" \
            -e "${MEMORY_EXPRESSIONS[$i]}" "$CORPUS"
    done
}

expression_rows() {
    KW_ONE_CORE=(taskset -c 0 "$KWCLI")
    if "$KWCLI" --help 2>&1 | grep -q -- '^ *-j'; then KW_ONE_CORE+=(-j 1); fi
    EXPRESSION_TABLE=()
    CACHE_TABLE=()
    MEMORY_NAMES=()
    MEMORY_COUNTS=()
    MEMORY_EXPRESSIONS=()
    MEMORY_FLAGS=()
    echo
    echo "expression match counts (kwcli against ripgrep):"
    expression_row '(u?int)(8|16|32|64)_t' -c -s '(u?int)(8|16|32|64)_t' ""
    expression_row '\w+\s*\(' -c -s '\w+\s*\(' -U
    expression_row 'ten words, match case' -c -s "$TEN_WORDS" ""
    expression_row 'define[ \t]+\w+, ignore case' "" -i 'define[ \t]+\w+' ""
    floor_row
    echo
    echo "expressions on one core: ${KW_ONE_CORE[*]} against taskset -c 0 rg -j1, alternating;"
    echo "median seconds of $RUNS runs; ratio = kwcli / rg -j1 (target <= 1.0); CPU = user + system"
    printf '  %-34s %7s %7s %9s   %5s %5s %9s   %5s\n' "expression" "kwcli" "rg -j1" "ratio" \
        "CPU" "rg" "CPU ratio" "load"
    printf '%s\n' "${EXPRESSION_TABLE[@]}"
    if [ "${#CACHE_TABLE[@]}" -gt 0 ]; then
        echo
        echo "expression automaton, in bench_regexpr over the same corpus with the job's settings:"
        printf '%s\n' "${CACHE_TABLE[@]}"
    fi
}

peak_memory() {
    local name=$1 matches=$2 rss_kb budget_kb
    shift 2
    rss_kb=$(/usr/bin/time -v "$@" 2>&1 > /dev/null | awk -F: '/Maximum resident set size/ {print $2 + 0}')
    budget_kb=$(((64 * 1024 * 1024 + 40 * matches) / 1024))
    printf '  %-30s %8d KB peak, budget %d KB (64 MB + 40 B x %d matches)%s\n' "$name" \
        "$rss_kb" "$budget_kb" "$matches" "$([ "$rss_kb" -lt "$budget_kb" ] || echo '  <-- OVER')"
}

main() {
    install_peer ripgrep rg
    build_kwcli
    [ -x "$KWCLI" ] || die "no kwcli at $KWCLI"

    WORK=$(mktemp -d)
    trap 'rm -rf "$WORK"' EXIT
    CORPUS=${CORPUS_DIR:-$WORK/corpus}
    OUT=$WORK/out
    if [ -n "${CORPUS_DIR:-}" ]; then
        [ -d "$CORPUS" ] || die "no folder $CORPUS"
        echo "corpus: $(du -sm --apparent-size "$CORPUS" | cut -f1) MB in" \
            "$(find "$CORPUS" -type f | wc -l) files (given)"
    else
        make_corpus "$CORPUS"
    fi
    warm_caches "$CORPUS"
    echo "kwcli: $KWCLI; $(rg --version | sed -n 1p); $(nproc) cores," \
        "load $(cut -d' ' -f1-3 /proc/loadavg); medians of $RUNS runs"

    expression_rows
    if [ "$EXPRESSIONS_ONLY" = 1 ]; then
        echo
        echo "kwcli peak memory:"
        expression_memory
        [ "$FAILED" -eq 0 ] || die "kwcli and ripgrep disagree on the counts above"
        return
    fi

    local rg_base=(-a -uuu --count-matches -j1)
    echo
    echo "match counts (kwcli -r over the corpus against ripgrep):"
    for word in "$COMMON" "$RARE"; do
        check_agree "'$word' match case" \
            "$(count_with kw_total "$KWCLI" -r -c "$word" "$CORPUS")" \
            "$(count_with rg_total rg "${rg_base[@]}" -F -s "$word" "$CORPUS")" "rg -F -s"
        check_agree "'$word' ignore case" \
            "$(count_with kw_total "$KWCLI" -r "$word" "$CORPUS")" \
            "$(count_with rg_total rg "${rg_base[@]}" -F -i --no-unicode "$word" "$CORPUS")" \
            "rg -F -i"
        # Our word bytes are ASCII letters and digits; ripgrep's -w also takes '_', so the
        # exact rule is written out for PCRE2 and rg -w is shown beside it.
        local whole
        whole=$(count_with kw_total "$KWCLI" -r -c -w "$word" "$CORPUS")
        check_agree "'$word' whole word" "$whole" \
            "$(count_with rg_total rg "${rg_base[@]}" -P -s \
                "(?<![A-Za-z0-9])$word(?![A-Za-z0-9])" "$CORPUS")" "rg -P with [A-Za-z0-9] words"
        printf '  %-30s %10s matches with rg -w (its words include _)\n' "" \
            "$(count_with rg_total rg "${rg_base[@]}" -F -s -w "$word" "$CORPUS")"
    done

    echo
    echo "median wall seconds; ratio = kwcli / peer (targets: plain rows <= 1.0 vs rg and"
    echo "<= 0.8 with -j 1 vs rg -j1). CPU = user + system seconds of the first pair."
    PIN=""
    bench_table
    if [ "${SCALING:-1}" != 0 ] && command -v taskset > /dev/null; then
        echo
        echo "the same on one processor (taskset -c 0): kwcli's default is then one worker"
        PIN="taskset -c 0"
        bench_table
        if [ "$(nproc)" -ge 2 ]; then
            echo
            echo "the same on two processors (taskset -c 0,1)"
            PIN="taskset -c 0,1"
            bench_table
        fi
        PIN=""
    fi
    echo
    echo "kwcli peak memory:"
    local common_matches
    common_matches=$(count_with kw_total "$KWCLI" -r "$COMMON" "$CORPUS")
    peak_memory "'$COMMON' ignore case" "$common_matches" "$KWCLI" -r "$COMMON" "$CORPUS"
    peak_memory "'$COMMON' with --matches" "$common_matches" \
        "$KWCLI" -r --matches "$COMMON" "$CORPUS"
    peak_memory "'$COMMON' --matches --sort" "$common_matches" \
        "$KWCLI" -r --matches --sort "$COMMON" "$CORPUS"
    expression_memory

    [ "$FAILED" -eq 0 ] || die "kwcli and ripgrep disagree on the counts above"
}

main "$@"
