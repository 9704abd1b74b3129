// UTF-16 length of mixed CJK/ASCII UTF-8 text, beside a plain byte loop over the same buffer
// (counting the bytes that start a character). Prints the ratio of the two at the end.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "platform/corelib/Text.h"

namespace {

// About 1 MiB: words of ASCII letters and runs of CJK ideographs (3 bytes each), with spaces
// and the odd punctuation, like chat or UI text.
const std::string& MixedText() {
    static const std::string text = [] {
        std::mt19937 rng(12345);
        std::string s;
        s.reserve((1u << 20) + 64);
        while (s.size() < (1u << 20)) {
            const bool cjk = rng() % 2 == 0;
            const unsigned n = 1 + rng() % 8;
            for (unsigned k = 0; k < n; ++k) {
                if (cjk) corelib::AppendUtf8(s, 0x4E00 + rng() % (0x9FA5 - 0x4E00));
                else s.push_back(static_cast<char>('a' + rng() % 26));
            }
            s.push_back(rng() % 10 == 0 ? ',' : ' ');
        }
        return s;
    }();
    return text;
}

// The baseline: one pass over the bytes, counting those that are not continuation bytes.
__attribute__((noinline)) size_t CountLeadBytes(const std::string& s) {
    size_t n = 0;
    for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

void BM_ByteLoopBaseline(benchmark::State& state) {
    const std::string& text = MixedText();
    for (auto _ : state) benchmark::DoNotOptimize(CountLeadBytes(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ByteLoopBaseline);

void BM_Utf16Length(benchmark::State& state) {
    const std::string& text = MixedText();
    if (corelib::Utf16Length(text) != CountLeadBytes(text)) state.SkipWithError("length mismatch");
    for (auto _ : state) benchmark::DoNotOptimize(corelib::Utf16Length(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Utf16Length);

// Console output plus a closing line with the median Utf16Length time / the median baseline time.
// Only single runs count (aggregates of repetitions would count twice); colour follows the
// --benchmark_color flag as the default reporter's does.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions opts) : ConsoleReporter(opts) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                times_[r.run_name.function_name].push_back(r.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double base = Median("BM_ByteLoopBaseline"), len = Median("BM_Utf16Length");
        if (base > 0 && len > 0) std::printf("ratio Utf16Length / byte loop: %.2f\n", len / base);
    }

private:
    double Median(const std::string& name) {
        auto it = times_.find(name);
        if (it == times_.end() || it->second.empty()) return 0;
        auto& v = it->second;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    std::map<std::string, std::vector<double>> times_;
};

// The colour choice of --benchmark_color (auto: only on a terminal).
benchmark::ConsoleReporter::OutputOptions ColourFromArgs(int argc, char** argv) {
    std::string colour = "auto";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--benchmark_color=", 0) == 0) colour = a.substr(18);
    }
    const bool on = colour == "auto" ? isatty(STDOUT_FILENO) != 0
                                     : !(colour == "false" || colour == "no" || colour == "0" || colour == "off");
    return on ? benchmark::ConsoleReporter::OO_Defaults : benchmark::ConsoleReporter::OO_Tabular;
}

}  // namespace

int main(int argc, char** argv) {
    const auto opts = ColourFromArgs(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(opts);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
