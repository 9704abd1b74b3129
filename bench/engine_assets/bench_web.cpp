// A 64 MiB download from the in-process test server: through WebRequest in 1 MiB ranged blocks,
// stepped like the frame loop steps it, beside plain libcurl easy transfers of the same file.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/web/WebRequest.h"
#include "support/HttpTestServer.h"

namespace {

// Three benchmarks fetch the same file from the one server that Server() starts on first use. Each
// gathers the bytes in a vector reserved for the whole file and cleared between iterations, which
// keeps its capacity, so growing the buffer stays out of the timing. The two libcurl benchmarks
// append straight from the Collect callback, while the WebRequest one copies each finished block
// out of the download handler. The query number goes up with each request, so no URL repeats
// within one call of a benchmark.
constexpr std::size_t kFileSize = 64u << 20;
constexpr std::size_t kBlock = 1u << 20;

vask::testsupport::HttpTestServer& Server() {
    static auto* server = [] {
        auto* s = new vask::testsupport::HttpTestServer();
        std::string file(kFileSize, '\0');
        std::uint32_t x = 12345;
        // A fixed seed gives the same bytes in every run. The top byte is taken because the low
        // byte of such a generator repeats after at most 256 steps.
        for (auto& c : file) {
            x = x * 1664525u + 1013904223u;
            c = static_cast<char>(x >> 24);
        }
        s->AddFile("/big.bin", std::move(file));
        return s;
    }();
    return *server;
}

// Both ends are inclusive, as in HTTP: the first 1 MiB block is "bytes=0-1048575".
std::string RangeOf(std::size_t first, std::size_t last) {
    return "bytes=" + std::to_string(first) + "-" + std::to_string(last);
}

void BM_WebRequestRanged(benchmark::State& state) {
    auto& server = Server();
    std::vector<std::uint8_t> out;
    out.reserve(kFileSize);
    std::uint64_t query = 0;
    for (auto _ : state) {
        out.clear();
        // The file is exactly 64 blocks, so the last range, 66060288-67108863, ends on its last
        // byte. One block is in flight at a time.
        for (std::size_t first = 0; first < kFileSize; first += kBlock) {
            auto r = torvex::WebRequest::Get(server.Url("/big.bin?" + std::to_string(++query)));
            r->SetRequestHeader("Range", RangeOf(first, first + kBlock - 1));
            r->Send();
            while (!r->isDone()) {
                torvex::WebRequests::StepAll();
                std::this_thread::yield();  // a frame loop gives the CPU away between steps
            }
            // The exact size matters: a reply with the whole file instead of the range would fail
            // here.
            if (r->error() || r->downloadedBytes() != kBlock) {
                state.SkipWithError("block failed");
                return;
            }
            const auto& data = r->downloadHandler()->data();
            out.insert(out.end(), data.begin(), data.end());
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

// The libcurl write callback. It has to return the number of bytes it was given, as any other
// number makes libcurl abort the transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* out) {
    auto* v = static_cast<std::vector<std::uint8_t>*>(out);
    v->insert(v->end(), reinterpret_cast<std::uint8_t*>(data), reinterpret_cast<std::uint8_t*>(data) + size * count);
    return size * count;
}

// An easy handle that appends what it receives to `out` (reserved for one whole file).
CURL* OpenCollecting(std::vector<std::uint8_t>& out) {
    out.reserve(kFileSize);
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
    // The handle keeps this pointer, so the vector must outlive the transfers. The caller frees
    // the handle.
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &out);
    return easy;
}

// Baseline: one easy transfer of the whole file, the handle (and its connection) reused.
void BM_CurlEasyWhole(benchmark::State& state) {
    auto& server = Server();
    std::vector<std::uint8_t> out;
    CURL* easy = OpenCollecting(out);
    std::uint64_t query = 0;
    for (auto _ : state) {
        out.clear();
        const std::string url = server.Url("/big.bin?" + std::to_string(++query));
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        // libcurl returns CURLE_OK for an HTTP error status too unless told otherwise, so the size
        // is compared as well.
        if (curl_easy_perform(easy) != CURLE_OK || out.size() != kFileSize) {
            state.SkipWithError("transfer failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    curl_easy_cleanup(easy);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

// For reference: the same 1 MiB ranges over one reused easy handle, blocking.
void BM_CurlEasyRanged(benchmark::State& state) {
    auto& server = Server();
    std::vector<std::uint8_t> out;
    CURL* easy = OpenCollecting(out);
    std::uint64_t query = 0;
    for (auto _ : state) {
        out.clear();
        for (std::size_t first = 0; first < kFileSize; first += kBlock) {
            const std::string url = server.Url("/big.bin?" + std::to_string(++query));
            // No "bytes=" here, unlike RangeOf: libcurl adds it for CURLOPT_RANGE.
            const std::string range = std::to_string(first) + "-" + std::to_string(first + kBlock - 1);
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
            if (curl_easy_perform(easy) != CURLE_OK) {
                state.SkipWithError("transfer failed");
                // The return skips the cleanup after the loop, so the handle is freed here.
                curl_easy_cleanup(easy);
                return;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    curl_easy_cleanup(easy);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

// Wall time is used because the thread spends part of a transfer waiting for the server, which its
// CPU time would leave out.
BENCHMARK(BM_CurlEasyWhole)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WebRequestRanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlEasyRanged)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
