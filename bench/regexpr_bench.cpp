// The expression engine against PCRE2 (interpreter and JIT) over a corpus of source
// files: every match of each pattern in every file, as the search worker finds them.
// Ours runs twice: as it searches (the automaton, with the backtracker filling groups)
// and with the backtracker alone. Corpus: the folder in KW_BENCH_CORPUS (default
// /usr/include), at most KW_BENCH_MB megabytes of it (default 150). Prints the match
// counts so the engines can be compared, and the automaton's largest cache.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "patterns/RegExpr.h"

namespace {

struct Pattern {
    const char* name;
    const char* expression;  // the same text for both engines
    bool ignoreCase = false;
};

// Line-oriented settings for both: ^ and $ at lines, '.' stops at line ends.
const Pattern Patterns[] = {
    {"literal_alternation", "static|inline|extern"},
    {"class_many_matches", "[a-z]+_t"},
    {"group_lazy", "#include <(.+?)>"},
    {"anchored_multiline", "^#define\\s+(\\w+)"},
    {"call_no_literal_start", "\\w+\\s*\\("},
    {"ten_words", "static|inline|extern|const|struct|union|enum|typedef|unsigned|volatile"},
    {"sized_ints_groups", "(u?int)(8|16|32|64)_t"},
    {"ignore_case", "define[ \\t]+\\w+", true},
};

std::vector<std::string>& Corpus() {
    static std::vector<std::string> files;
    return files;
}

size_t CorpusBytes() {
    size_t total = 0;
    for (const auto& f : Corpus()) total += f.size();
    return total;
}

void LoadCorpus() {
    const char* folder = std::getenv("KW_BENCH_CORPUS");
    const char* mb = std::getenv("KW_BENCH_MB");
    const size_t limit = static_cast<size_t>(mb ? std::atol(mb) : 150) * 1024 * 1024;
    size_t total = 0;
    std::error_code ec;
    namespace fs = std::filesystem;
    for (fs::recursive_directory_iterator it(folder ? folder : "/usr/include",
                                             fs::directory_options::skip_permission_denied, ec),
         end;
         it != end && total < limit; it.increment(ec)) {
        if (ec || !it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty() || bytes.find('\0') != std::string::npos) continue;
        total += bytes.size();
        Corpus().push_back(std::move(bytes));
    }
}

void BM_RegExpr(benchmark::State& state, const Pattern& pattern, kw::TRegExprEngine engine) {
    kw::TRegExpr re;
    re.SetEngine(engine);
    re.SetModifierByIndex(1, pattern.ignoreCase);
    re.SetModifierByIndex(2, false);  // r
    re.SetModifierByIndex(3, false);  // s
    re.SetModifierByIndex(5, true);   // m
    re.SetExpressionText(pattern.expression);
    re.CompileExpression();
    int64_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        for (const std::string& file : Corpus()) {
            for (bool found = re.ExecTextInPlace(file); found; found = re.ExecAgain()) ++matches;
        }
    }
    state.counters["matches"] = static_cast<double>(matches);
    state.counters["cache_peak_KB"] =
        static_cast<double>(re.AutomatonStats().PeakCacheBytes) / 1024;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(CorpusBytes()));
}

void BM_Pcre2(benchmark::State& state, const Pattern& pattern, bool jit) {
    int error;
    PCRE2_SIZE offset;
    pcre2_code* code = pcre2_compile(
        reinterpret_cast<PCRE2_SPTR>(pattern.expression), PCRE2_ZERO_TERMINATED,
        PCRE2_MULTILINE | (pattern.ignoreCase ? PCRE2_CASELESS : 0), &error, &offset, nullptr);
    if (code == nullptr) {
        state.SkipWithError("pcre2_compile failed");
        return;
    }
    if (jit && pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0) {
        state.SkipWithError("no JIT");
        pcre2_code_free(code);
        return;
    }
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    int64_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        for (const std::string& file : Corpus()) {
            const auto* subject = reinterpret_cast<PCRE2_SPTR>(file.data());
            PCRE2_SIZE start = 0;
            while (start <= file.size() &&
                   pcre2_match(code, subject, file.size(), start, 0, data, nullptr) > 0) {
                const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
                ++matches;
                start = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
            }
        }
    }
    state.counters["matches"] = static_cast<double>(matches);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(CorpusBytes()));
    pcre2_match_data_free(data);
    pcre2_code_free(code);
}

}  // namespace

// "--cache EXPRESSION [i]": runs one expression over the corpus with the search job's
// settings (s, g and m on; i when asked) and prints its match count and the automaton's
// largest cache, for the peer script's table.
int CacheReport(const char* expression, bool ignoreCase) {
    kw::TRegExpr re;
    re.SetModifierByIndex(1, ignoreCase);
    re.SetModifierByIndex(2, false);  // r
    re.SetModifierByIndex(3, true);   // s
    re.SetModifierByIndex(4, true);   // g
    re.SetModifierByIndex(5, true);   // m
    re.SetExpressionText(expression);
    re.CompileExpression();
    // KW_BENCH_PASSES passes (default 1); the fastest one's processor time is shown.
    const char* passes = std::getenv("KW_BENCH_PASSES");
    const int count = std::max(passes ? std::atoi(passes) : 1, 1);
    double best = 1e30;
    int64_t matches = 0;
    for (int pass = 0; pass < count; ++pass) {
        timespec start, stop;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        matches = 0;
        for (const std::string& file : Corpus()) {
            for (bool found = re.ExecTextInPlace(file); found; found = re.ExecAgain()) {
                if (re.GroupLen(0) > 0) ++matches;
            }
        }
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &stop);
        best = std::min(best, static_cast<double>(stop.tv_sec - start.tv_sec) * 1e3 +
                                  static_cast<double>(stop.tv_nsec - start.tv_nsec) / 1e6);
    }
    const kw::TRegExprAutomatonStats stats = re.AutomatonStats();
    std::printf(
        "matches %lld, %.1f ms processor time, automaton %s, cache peak %.1f KB of %zu KB, "
        "%llu clears, %llu runs handed to the backtracker\n",
        static_cast<long long>(matches), best, stats.Supported ? "yes" : "no",
        stats.PeakCacheBytes / 1024.0, kw::TRegExpr::DefaultAutomatonMemory / 1024,
        static_cast<unsigned long long>(stats.CacheClears),
        static_cast<unsigned long long>(stats.BacktrackRuns));
    return 0;
}

int main(int argc, char** argv) {
    LoadCorpus();
    if (argc >= 3 && std::string(argv[1]) == "--cache") {
        return CacheReport(argv[2], argc >= 4 && std::string(argv[3]) == "i");
    }
    std::printf("corpus: %zu files, %.1f MB\n", Corpus().size(), CorpusBytes() / 1048576.0);
    for (const Pattern& p : Patterns) {
        const std::string name = p.name;
        benchmark::RegisterBenchmark(("kw/" + name).c_str(), BM_RegExpr, p,
                                     kw::TRegExprEngine::Automatic)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("kw_backtracker/" + name).c_str(), BM_RegExpr, p,
                                     kw::TRegExprEngine::BacktrackOnly)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("pcre2/" + name).c_str(), BM_Pcre2, p, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("pcre2_jit/" + name).c_str(), BM_Pcre2, p, true)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
