// A 50 MB download from the in-process test server into a file: through WebDownTask with its
// default block, polled as fast as the loop can (one step per poll, the transfers stepped in
// between), beside one plain libcurl easy transfer of the same file into a file.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "net/WebDownTask.h"
#include "platform/engine/web/WebRequest.h"
#include "support/HttpTestServer.h"

namespace {

constexpr std::size_t kFileSize = 50'000'000;

vask::testsupport::HttpTestServer& Server() {
    static auto* server = [] {
        auto* s = new vask::testsupport::HttpTestServer();
        std::string file(kFileSize, '\0');
        std::uint32_t x = 12345;
        for (auto& c : file) {
            x = x * 1664525u + 1013904223u;
            c = static_cast<char>(x >> 24);
        }
        s->AddFile("/big.bin", std::move(file));
        return s;
    }();
    return *server;
}

std::string Target() {
    static const std::string path = (std::filesystem::temp_directory_path() / "vask_bench_webdown.bin").string();
    return path;
}

void BM_WebDownTask(benchmark::State& state) {
    auto& server = Server();
    for (auto _ : state) {
        std::filesystem::remove(Target());
        vask::WebDownTask task(server.Url("/big.bin"), Target());
        while (!task.isDone()) {
            torvex::WebRequests::StepAll();
            std::this_thread::yield();
        }
        if (task.error() || std::filesystem::file_size(Target()) != kFileSize) {
            state.SkipWithError("download failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

std::size_t ToFile(char* data, std::size_t size, std::size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

// Baseline: one easy transfer of the whole file straight into the file.
void BM_CurlEasyToFile(benchmark::State& state) {
    auto& server = Server();
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &ToFile);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);  // the receive buffer of the web layer
    std::uint64_t query = 0;
    for (auto _ : state) {
        std::FILE* f = std::fopen(Target().c_str(), "wb");
        const std::string url = server.Url("/big.bin?" + std::to_string(++query));
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, f);
        const CURLcode rc = curl_easy_perform(easy);
        std::fclose(f);
        if (rc != CURLE_OK || std::filesystem::file_size(Target()) != kFileSize) {
            state.SkipWithError("transfer failed");
            break;
        }
    }
    curl_easy_cleanup(easy);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

BENCHMARK(BM_CurlEasyToFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WebDownTask)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
