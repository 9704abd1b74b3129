// A bundle file of 200 textures (64 x 64) and 200 texts (2 KiB) opened, every entry loaded by name
// and type, then unloaded with its objects; beside plain code that reads the same file, checks its
// CRC-32 with zlib, walks the entry table and copies every payload into a vector, in the same run.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/Player.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/AssetCodec.h"
#include "platform/engine/assets/BundleBuilder.h"
#include "platform/engine/assets/PixelBuffer.h"
#include "platform/engine/assets/TextAsset.h"
#include "platform/engine/assets/Texture.h"

namespace {

namespace fs = std::filesystem;
// Both benchmarks read one bundle file, which B() builds on its first call and which is deleted
// when the process exits. The engine path goes through AssetBundle and asks for each entry by name
// and type. The plain path loads the whole file into memory and moves a Reader over it in layout
// order: a 20-byte header, then the body with its entry table. Each path expects 400 entries and
// reports an error on another number.
constexpr int kEach = 200;

struct BundleOnDisk {
    fs::path path;
    std::vector<std::string> textures, texts;
    BundleOnDisk() {
        // Made before the codec calls below and never deleted, so the player lasts until the
        // process ends and no destructor of it runs at exit.
        static auto* player = new torvex::Player();
        (void)player;
        // The process id keeps two runs at the same time from writing to one path.
        path = fs::temp_directory_path() / ("vask_bench_bundle_" + std::to_string(::getpid()) + ".torvex3d");
        torvex::BundleContents c;
        c.name = "bench";
        const std::vector<std::uint8_t> text(2048, 'x');
        for (int i = 0; i < kEach; ++i) {
            textures.push_back("tex_" + std::to_string(i));
            texts.push_back("txt_" + std::to_string(i));
            c.entries.push_back(torvex::AssetCodec::Texture(textures.back(), torvex::PixelBuffer(64, 64, {1, 2, 3, 4})));
            c.entries.push_back(torvex::AssetCodec::Text(texts.back(), text));
        }
        torvex::BundleBuilder::WriteFile(path, torvex::BundleBuilder::Build(c, std::nullopt));
    }
    ~BundleOnDisk() { fs::remove(path); }
};

// Both benchmarks call this ahead of their timed loop, so building and writing the file is not
// measured.
BundleOnDisk& B() {
    static BundleOnDisk b;
    return b;
}

void BM_BundleOpenTypedLoadUnload(benchmark::State& st) {
    BundleOnDisk& b = B();
    for (auto _ : st) {
        auto bundle = torvex::AssetBundle::LoadFromFile(b.path.string());
        if (bundle == nullptr) {
            st.SkipWithError("open failed");
            break;
        }
        std::size_t loaded = 0;
        for (const auto& n : b.textures) loaded += bundle->LoadAsset<torvex::Texture2D>(n) != nullptr;
        for (const auto& n : b.texts) loaded += bundle->LoadAsset<torvex::TextAsset>(n) != nullptr;
        if (loaded != 2 * kEach) st.SkipWithError("entries missing");
        bundle->Unload(true);
    }
}
BENCHMARK(BM_BundleOpenTypedLoadUnload)->Unit(benchmark::kMillisecond);

// Plain code: the same container read by hand.
struct Reader {
    const std::uint8_t* p;
    const std::uint8_t* end;
    // Once false it stays false, so a caller can make several reads and test it once at the end.
    bool ok = true;
    // Reads a little-endian number of up to 8 bytes: 34 12 (hex) gives 0x1234. When too few bytes
    // are left it returns 0 and leaves the cursor where it was.
    std::uint64_t U(int bytes) {
        if (end - p < bytes) {
            ok = false;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
        p += bytes;
        return v;
    }
    // Reads a 4-byte length and then that many bytes. The length is compared with what is left
    // before the vector is made, so a wrong length leads to no large allocation or read past the
    // end.
    std::vector<std::uint8_t> Block() {
        const std::uint64_t n = U(4);
        if (static_cast<std::uint64_t>(end - p) < n) {
            ok = false;
            return {};
        }
        std::vector<std::uint8_t> out(p, p + n);
        p += n;
        return out;
    }
};

void BM_PlainReadParseCopyBaseline(benchmark::State& st) {
    BundleOnDisk& b = B();
    for (auto _ : st) {
        std::ifstream in(b.path, std::ios::binary);
        std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Reader r{file.data(), file.data() + file.size()};
        // 20 is the header: 4 bytes of magic, 4 skipped, 8 of body length and 4 of CRC. The skip
        // below moves the cursor unchecked and relies on this test.
        if (file.size() < 20 || std::memcmp(file.data(), "TVXB", 4) != 0) {
            st.SkipWithError("not a bundle");
            break;
        }
        r.p += 8;
        const std::uint64_t bodyLen = r.U(8);
        const std::uint32_t crc = static_cast<std::uint32_t>(r.U(4));
        // The length test must come first, since it keeps crc32_z within the buffer.
        if (bodyLen > static_cast<std::uint64_t>(r.end - r.p) || crc32_z(0, r.p, bodyLen) != crc) {
            st.SkipWithError("corrupted");
            break;
        }
        // From here on reads stop at the end of the checksummed body, even if the file has more
        // bytes.
        r.end = r.p + bodyLen;
        r.U(8);
        r.Block();
        const std::uint64_t count = r.U(4);
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> objects;
        for (std::uint64_t i = 0; i < count && r.ok; ++i) {
            // Read in a statement of its own: as arguments of one call, name and payload could be
            // read in either order.
            std::vector<std::uint8_t> name = r.Block();
            r.U(1);
            objects.emplace_back(std::string(name.begin(), name.end()), r.Block());
        }
        if (!r.ok || objects.size() != 2 * kEach) st.SkipWithError("table");
        benchmark::DoNotOptimize(objects.data());
    }
}
BENCHMARK(BM_PlainReadParseCopyBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
