// An 8 MiB bundle downloaded by the asset system from the in-process test server (HEAD, ranged
// blocks written to the file with the resume record kept, the trailer checked against the record,
// the bundle opened as the last check), stepped like the frame loop steps it; beside libcurl
// writing the same ranges to a file with fwrite and zlib's CRC-32 over the result, in the same run.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/Asset.h"
#include "assets/AssetManager.h"
#include "assets/CatalogueFormat.h"
#include "core/ENV.h"
#include "platform/device/AndroidTool.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/Player.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/AssetCodec.h"
#include "platform/engine/assets/AssetRequestPump.h"
#include "platform/engine/assets/BundleFile.h"
#include "platform/engine/web/WebRequest.h"
#include "support/HttpTestServer.h"
#include "support/PlayerFolders.h"

namespace {

namespace fs = std::filesystem;
using vask::AssetManager;

// 8 << 20 is 8,388,608 bytes.
constexpr std::size_t kSize = 8u << 20;
// The version and checksum go both into the bundle's trailer and into its catalogue record. The
// download compares the two, so they have to come from the same constants.
constexpr int32_t kVer = 3;
constexpr int32_t kCrc = 0x5A5A0001;

// One player, server and bundle for both benchmarks. The constructor points the folders at a fresh
// temporary root, loads an empty catalogue, then builds the bundle, serves it and registers its
// record.
struct World {
    std::unique_ptr<torvex::Player> player = std::make_unique<torvex::Player>();
    fs::path root = testsupport::MakeTempRoot("vask_bench_download_");
    vask::testsupport::HttpTestServer server;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> log;  // shown when a download fails

    World() {
        // Keeps engine messages for the failure report, leaving out those that begin with "big res
        // loading". The handler holds this, so the World must stay at its address while it is
        // subscribed.
        torvex::EngineLog::threadedMessage().Subscribe([this](const torvex::LogEntry& e) {
            if (e.message.rfind("big res loading", 0) != 0) log.push_back(e.message);
        });
        testsupport::PointPlayerFoldersAt(root);
        torvex::Application::SetInternetReachability(torvex::NetworkReachability::ViaLocalAreaNetwork);
        device::AndroidTool::Install();
        vask::ENV::Reset();
        vask::ENV::SetStreamAssetPath(std::nullopt);
        AssetManager::ResetStatic();
        fs::create_directories(root / "Resources" / "Data");
        FILE* f = std::fopen((root / "Resources" / "Data" / "dat_asset_tree.json").c_str(), "wb");
        // The tree has no records; the one for "big" is added by SetAssetMeta at the end, once the
        // size of the bundle is known.
        const std::string tree = vask::CatalogueFormat::WriteTree(vask::AssetTreeData{});
        std::fwrite(tree.data(), 1, tree.size(), f);
        std::fclose(f);
        AssetManager::InitCatalogue();
        torvex::BundleContents c;
        // The text is 256 bytes short of kSize to leave room for what the bundle format and the
        // trailer add.
        std::vector<std::uint8_t> text(kSize - 256);
        // Letters with a pattern that shifts by one every 253 bytes: index 1 gives 'h', and index
        // 253 gives (1771 + 1) % 26 = 4, so 'e' where the plain pattern would give 'd'.
        for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<std::uint8_t>('a' + (i * 7 + i / 253) % 26);
        c.entries.push_back(torvex::AssetCodec::Text("big", text));
        bytes = torvex::BundleFile::Write(c);
        // Has to come before AddFile and SetAssetMeta, because both the served copy and the
        // recorded size include the trailer.
        torvex::BundleFile::AppendTrailer(bytes, kVer, kCrc);
        server.AddFile("/res/adr/big.torvex3d", std::string(bytes.begin(), bytes.end()));
        AssetManager::ApplyUrl(server.Url("/"), "", "", "");
        char hex[16];
        // The record takes the checksum as eight hex digits, here 5A5A0001.
        std::snprintf(hex, sizeof hex, "%08X", static_cast<uint32_t>(kCrc));
        AssetManager::SetAssetMeta("big", kVer, std::string(hex), static_cast<int32_t>(bytes.size()), 0, std::nullopt, 0);
    }
    // Assets and bundles are released before their folder is removed. The error_code form keeps a
    // failed removal from throwing out of a destructor.
    ~World() {
        AssetManager::ResetStatic();
        torvex::AssetBundle::UnloadAllAssetBundles(true);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Built on the first call and kept until the process ends.
World& W() {
    static auto* w = new World();
    return *w;
}

void BM_AssetRangedDownloadToFile(benchmark::State& state) {
    World& w = W();
    for (auto _ : state) {
        // Somebody waits for it, so the bundle's object is loaded too.
        vask::AssetPtr a = AssetManager::LoadAssetAsync(
            "big", vask::Asset::AssetRequest::Keyed([](const vask::AssetPtr&) {}, corelib::DelegateKey::Of(&w, 1)));
        // No frame loop runs here, so the benchmark steps the web requests, asset requests and
        // loading itself. It waits for the loading count as well as the asset, so that no work is
        // left over for the next iteration.
        while (!(a->isDone() && AssetManager::loadingCount() == 0)) {
            torvex::WebRequests::StepAll();
            torvex::AssetRequestPump::StepAll();
            AssetManager::StepLoading();
            std::this_thread::yield();  // a frame loop gives the CPU away between steps
        }
        // isDone only ends the wait; the status tells whether the asset arrived. On failure the
        // kept messages are printed before the benchmark stops.
        if (a->status() != vask::Asset::STATUS_DONE) {
            for (const auto& m : w.log) std::fprintf(stderr, "%s\n", m.c_str());
            state.SkipWithError("download failed");
            break;
        }
        // The clean-up is not timed. The asset and bundle are released first, then the file is
        // deleted, so that the next iteration has to download it again and cannot use the copy on
        // disk.
        state.PauseTiming();
        a->DoDispose(true);
        torvex::AssetBundle::UnloadAllAssetBundles(true);
        fs::remove(fs::path(AssetManager::resPath()) / "big.torvex3d");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.bytes.size()));
}
// Real time is used because much of a download is waiting, which CPU time would not show.
BENCHMARK(BM_AssetRangedDownloadToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// fwrite returns whole items, so the product is the bytes written. libcurl takes any number other
// than the one it passed as an error and ends the transfer.
std::size_t WriteToFile(char* data, std::size_t size, std::size_t count, void* f) {
    return std::fwrite(data, size, count, static_cast<FILE*>(f)) * size;
}

// The same block ranges the asset system asks for (one byte, then blocks of dataBlockSize + 1).
void BM_CurlRangesToFileBaseline(benchmark::State& state) {
    World& w = W();
    const std::size_t total = w.bytes.size();
    const std::size_t block = static_cast<std::size_t>(vask::Asset::dataBlockSize);
    const std::string path = (w.root / "baseline.bin").string();
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteToFile);
    // Counts on over all iterations, so every request has a URL of its own.
    std::uint64_t query = 0;
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "wb");
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, f);
        bool ok = true;
        for (std::size_t first = 0; first < total && ok;) {
            // Both ends of an HTTP range are inclusive, so first + block covers block + 1 bytes.
            // With a block of 100 the ranges are 0-0, 1-101, 102-202 and so on, the last one cut
            // at total - 1.
            const std::size_t last = first == 0 ? 0 : std::min(first + block, total - 1);
            const std::string url = w.server.Url("/res/adr/big.torvex3d?" + std::to_string(++query));
            const std::string range = std::to_string(first) + "-" + std::to_string(last);
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
            ok = curl_easy_perform(easy) == CURLE_OK;
            first = last + 1;
        }
        // Closing flushes the buffered bytes; the file is then opened again so that the checksum
        // covers what was written to it.
        std::fclose(f);
        std::FILE* in = std::fopen(path.c_str(), "rb");
        std::vector<unsigned char> buf(1 << 16);
        // With a null buffer crc32_z returns the starting value. The loop then feeds it 64 KiB at
        // a time, passing the running value along.
        uLong crc = crc32_z(0, nullptr, 0);
        for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), in)) > 0;) crc = crc32_z(crc, buf.data(), n);
        std::fclose(in);
        benchmark::DoNotOptimize(crc);
        if (!ok) {
            state.SkipWithError("transfer failed");
            break;
        }
    }
    curl_easy_cleanup(easy);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}
BENCHMARK(BM_CurlRangesToFileBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
