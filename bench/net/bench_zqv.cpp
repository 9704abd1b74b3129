// JSON reply text to a typed object, against an independent DOM parse of the same text.

#include <string>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include "net/ZqvUtil.h"

namespace {

// About 100 KB: an array of records with integers, floats, texts, flags and number arrays.
const std::string& Reply() {
    static const std::string text = [] {
        std::string s = "{\"ret\":0,\"dat\":[";
        for (int i = 0; s.size() < 100 * 1024; ++i) {
            if (i) s += ',';
            s += "{\"id\":" + std::to_string(i) + ",\"name\":\"item " + std::to_string(i) +
                 "\",\"w\":" + std::to_string(i) + ".5,\"on\":true,\"n\":[1,2," + std::to_string(i) + "]}";
        }
        s += "]}";
        return s;
    }();
    return text;
}

void BM_JsonToZqvObject(benchmark::State& state) {
    const std::string& text = Reply();
    for (auto _ : state) benchmark::DoNotOptimize(vask::ZqvUtil::JsonToZqvObject(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonToZqvObject);

void BM_RapidJsonDom(benchmark::State& state) {
    const std::string& text = Reply();
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse(text.c_str(), text.size());
        benchmark::DoNotOptimize(d.IsObject());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RapidJsonDom);

}  // namespace
BENCHMARK_MAIN();
