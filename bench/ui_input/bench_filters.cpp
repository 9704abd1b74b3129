// Per-character validation of a chat filter with both limits set (the text's UTF-16 length and
// its UTF-8 byte count plus the typed character), at text lengths 10 and 1,000, beside a plain
// loop counting the UTF-8 bytes of the same text.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "ui_input/InputFilters.h"

namespace {

// Latin letters with an ideograph every fourth unit.
std::u16string Text(int n) {
    std::u16string t;
    for (int i = 0; i < n; ++i) t.push_back(i % 4 == 3 ? char16_t(0x4E00 + i % 100) : char16_t(u'a' + i % 26));
    return t;
}

void BM_ChatFilterValidate(benchmark::State& st) {
    torvex::Player player;
    auto* f = torvex::SceneObject::Create("chat")->AddComponent<vask::ChatFilter>().Get();
    f->charLimit = 100000;
    f->byteLimit = 1000000;
    const std::u16string text = Text(static_cast<int>(st.range(0)));
    const int pos = static_cast<int>(text.size());
    for (auto _ : st) benchmark::DoNotOptimize(f->OnValidateInput(text, pos, u'x'));
}
BENCHMARK(BM_ChatFilterValidate)->Arg(10)->Arg(1000);

void BM_Utf8ByteCountBaseline(benchmark::State& st) {
    const std::u16string text = Text(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        size_t bytes = 0;
        for (char16_t c : text) bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_Utf8ByteCountBaseline)->Arg(10)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
