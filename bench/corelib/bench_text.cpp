// UTF-16 length of mixed CJK/ASCII UTF-8 text, beside a plain byte loop over the same buffer
// (counting the bytes that start a character). Prints the ratio of the two at the end.

#include <benchmark/benchmark.h>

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

// Console output plus a closing line with Utf16Length time / baseline time.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (!r.error_occurred) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto base = times_.find("BM_ByteLoopBaseline"), len = times_.find("BM_Utf16Length");
        if (base != times_.end() && len != times_.end() && base->second > 0)
            std::printf("ratio Utf16Length / byte loop: %.2f\n", len->second / base->second);
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
