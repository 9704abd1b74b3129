// Checksums, the container and the JSON table, each beside a baseline in the same run:
//   CRC-32            vs zlib's crc32
//   MD5               vs a plain reference loop and libcrypto
//   container pack    vs zlib's own gzip writer (deflate with gzip framing)
//   container unpack  vs zlib's own gzip reader
//   JSON table parse  vs RapidJSON's DOM parse
// The ratio of each pair is the figure that matters.

#include <benchmark/benchmark.h>

#include <map>
#include <openssl/evp.h>
#include <rapidjson/document.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "../ZlibGzip.h"
#include "util/CRC32.h"
#include "util/Encryption.h"
#include "util/JsonTable.h"
#include "util/MD5.h"

namespace {

using vask::util::Bytes;

// Filled once, on the first call, and shared by the CRC-32 and MD5 benchmarks, so both sides of a
// pair read the same bytes. The shift-and-xor generator starts from a fixed value, which makes the
// data identical from run to run.
const Bytes& RandomBytes() {
    static const Bytes data = [] {
        Bytes b(64u << 20);
        uint64_t x = 0x9E3779B97F4A7C15ull;
        // Steps of 8 fit because 64 MiB is a multiple of 8 (8,388,608 steps); with any other
        // length the last memcpy would write past the end.
        for (size_t i = 0; i < b.size(); i += 8) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            std::memcpy(&b[i], &x, 8);
        }
        return b;
    }();
    return data;
}

// About 1 MiB of server asset records: a JSON array of objects.
// About `mib` MiB of catalogue-like records (the cache keeps each size made).
const std::string& AssetRecords(std::size_t mib = 1) {
    static std::map<std::size_t, std::string> made;
    // A std::map leaves its elements in place as others are added, so a reference handed out for
    // one size stays valid when another size is made.
    std::string& json = made[mib];
    if (json.empty()) json = [mib] {
        std::string s = "[";
        uint32_t x = 2463534242u;
        // The size is tested before each record, so the text stops at or just past the target and
        // then gains the closing bracket. For mib = 1 it is therefore longer than 1,048,576 bytes,
        // which PackPayload relies on.
        for (int i = 0; s.size() < (mib << 20); ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            char crc[9];
            std::snprintf(crc, sizeof crc, "%08x", x);
            if (i) s += ",\n";
            // The fields derive from i or x, so records vary yet repeat exactly between runs.
            // Record 0 has sub "en" and mark 0; record 13 has an empty sub and, as 13 % 13 is 0,
            // mark 0 again.
            s += "{\"name\":\"ui/prefabs/panel_" + std::to_string(i) + "\",\"sub\":\"" + (i % 5 == 0 ? "en" : "") +
                 "\",\"ver\":" + std::to_string(x % 97) + ",\"crc\":\"" + crc + "\",\"size\":" +
                 std::to_string(x % 400000) + ",\"tag\":" + std::to_string((x >> 8) % 8) +
                 ",\"mark\":" + std::to_string(i % 13) + "}";
        }
        s += "]";
        return s;
    }();
    return json;
}

const Bytes& PackPayload() {
    // Both calls return the same cached string, so the two iterators form one valid range. The cut
    // at 1 MiB drops the closing bracket, which doesn't matter because the payload is packed as
    // plain bytes and not parsed.
    static const Bytes payload(AssetRecords().begin(), AssetRecords().begin() + (1 << 20));
    return payload;
}

void SetBytes(benchmark::State& state, size_t n) {
    // Called after the timed loop, when iterations() gives the rounds run. The product needs 64
    // bits: 64 rounds over 64 MiB already make 4 GiB.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

// --- CRC-32 ---------------------------------------------------------------------------------
// The product's CRC-32 is zlib's: the pair reads 1.0 on a quiet machine and gauges the run's noise.

void BM_Crc32_Vask(benchmark::State& state) {
    const Bytes& d = RandomBytes();
    // DoNotOptimize keeps the compiler from dropping a checksum whose result is otherwise unread.
    for (auto _ : state) benchmark::DoNotOptimize(vask::util::CRC32::Calc(d));
    SetBytes(state, d.size());
}
BENCHMARK(BM_Crc32_Vask)->Unit(benchmark::kMillisecond);

void BM_Crc32_ZlibNoiseGauge(benchmark::State& state) {
    const Bytes& d = RandomBytes();
    for (auto _ : state) benchmark::DoNotOptimize(crc32_z(0, d.data(), d.size()));
    SetBytes(state, d.size());
}
BENCHMARK(BM_Crc32_ZlibNoiseGauge)->Unit(benchmark::kMillisecond);

// --- MD5 ------------------------------------------------------------------------------------

// The RFC 1321 structure as a plain loop over the 64 steps with tables.
struct ReferenceMd5 {
    static constexpr uint32_t K[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    // Left-rotation counts, one row per round of 16 steps. They lie between 4 and 23, so neither
    // S[i] nor 32 - S[i] in Digest reaches 32, a shift that would be undefined for a 32-bit value.
    static constexpr int S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                  5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                  4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                  6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    static uint32_t Digest(const uint8_t* p, size_t n) {
        uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
        // Takes whole blocks only: 130 bytes give blocks at offsets 0 and 64 and leave 2 bytes
        // unread, and an input under 64 bytes returns the start value of h[0].
        for (size_t off = 0; off + 64 <= n; off += 64) {
            uint32_t m[16];
            // Copied rather than cast, since p need not be aligned for uint32_t. The words take
            // the machine's byte order, which is MD5's own on little-endian hardware.
            std::memcpy(m, p + off, 64);
            uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
            for (int i = 0; i < 64; ++i) {
                uint32_t f;
                int g;
                // f mixes the state and g picks the message word; each round visits all 16 words
                // in its own order. Step 17 reads word (5 * 17 + 1) % 16 = 6, step 33 reads 104 %
                // 16 = 8 and step 49 reads 343 % 16 = 7.
                if (i < 16) {
                    f = (b & c) | (~b & d);
                    g = i;
                } else if (i < 32) {
                    f = (d & b) | (~d & c);
                    g = (5 * i + 1) % 16;
                } else if (i < 48) {
                    f = b ^ c ^ d;
                    g = (3 * i + 5) % 16;
                } else {
                    f = c ^ (b | ~d);
                    g = (7 * i) % 16;
                }
                // The old d is saved because it becomes the new a. The order matters: x needs the
                // old a, so a is written last, and f was computed before b, c and d moved.
                const uint32_t t = d;
                d = c;
                c = b;
                const uint32_t x = a + f + K[i] + m[g];
                b = b + ((x << S[i]) | (x >> (32 - S[i])));
                a = t;
            }
            h[0] += a;
            h[1] += b;
            h[2] += c;
            h[3] += d;
        }
        return h[0];  // whole blocks only; the tail does not change the cost
    }
};

void BM_Md5_Vask(benchmark::State& state) {
    const Bytes& d = RandomBytes();
    vask::util::MD5 md5;
    for (auto _ : state) benchmark::DoNotOptimize(md5.ComputeHash(d));
    SetBytes(state, d.size());
}
BENCHMARK(BM_Md5_Vask)->Unit(benchmark::kMillisecond);

void BM_Md5_ReferenceLoopBaseline(benchmark::State& state) {
    const Bytes& d = RandomBytes();
    for (auto _ : state) benchmark::DoNotOptimize(ReferenceMd5::Digest(d.data(), d.size()));
    SetBytes(state, d.size());
}
BENCHMARK(BM_Md5_ReferenceLoopBaseline)->Unit(benchmark::kMillisecond);

void BM_Md5_LibcryptoBaseline(benchmark::State& state) {
    const Bytes& d = RandomBytes();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    for (auto _ : state) {
        EVP_Digest(d.data(), d.size(), out, &len, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(out);
    }
    SetBytes(state, d.size());
}
BENCHMARK(BM_Md5_LibcryptoBaseline)->Unit(benchmark::kMillisecond);

// --- Container ------------------------------------------------------------------------------

Bytes ZlibGzip(const Bytes& in) { return benchsupport::ZlibGzip(in.data(), in.size()); }

Bytes ZlibGunzip(const Bytes& in, size_t size) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own
    // framing.
    inflateInit2(&z, 16 + MAX_WBITS);
    // The caller supplies the unpacked size, so a single inflate call with Z_FINISH can write
    // everything without growing the buffer.
    Bytes out(size);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

void BM_Pack_Vask(benchmark::State& state) {
    const Bytes& p = PackPayload();
    const auto stride = static_cast<int32_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(vask::util::Encryption::Compress(p, stride, 1));
    SetBytes(state, p.size());
}
// Each argument becomes a separate benchmark, with the stride read back through range(0): one run
// with 0 and one with EN_SKIP.
BENCHMARK(BM_Pack_Vask)->Arg(0)->Arg(vask::util::Encryption::EN_SKIP)->Unit(benchmark::kMillisecond);

void BM_Pack_ZlibGzipBaseline(benchmark::State& state) {
    const Bytes& p = PackPayload();
    for (auto _ : state) benchmark::DoNotOptimize(ZlibGzip(p));
    SetBytes(state, p.size());
}
BENCHMARK(BM_Pack_ZlibGzipBaseline)->Unit(benchmark::kMillisecond);

void BM_Unpack_Vask(benchmark::State& state) {
    const Bytes& p = PackPayload();
    const auto stride = static_cast<int32_t>(state.range(0));
    // Packed once, outside the timed loop, with the same stride that Decompress is given below.
    const Bytes packed = *vask::util::Encryption::Compress(p, stride, 1);
    Bytes work;
    for (auto _ : state) {
        state.PauseTiming();
        // Each round needs a fresh copy, as the previous one was altered by unpacking. The copy is
        // made with the clock paused so that only Decompress is measured.
        work = packed;  // unpacking unscrambles in place
        state.ResumeTiming();
        benchmark::DoNotOptimize(vask::util::Encryption::Decompress(work, stride));
    }
    // The rate counts unpacked bytes, as the pack benchmarks do, so a better compression ratio
    // doesn't lower the figure.
    SetBytes(state, p.size());
}
BENCHMARK(BM_Unpack_Vask)->Arg(0)->Arg(vask::util::Encryption::EN_SKIP)->Unit(benchmark::kMillisecond);

void BM_Unpack_ZlibGzipBaseline(benchmark::State& state) {
    const Bytes& p = PackPayload();
    const Bytes packed = ZlibGzip(p);
    for (auto _ : state) benchmark::DoNotOptimize(ZlibGunzip(packed, p.size()));
    SetBytes(state, p.size());
}
BENCHMARK(BM_Unpack_ZlibGzipBaseline)->Unit(benchmark::kMillisecond);

// --- JSON -----------------------------------------------------------------------------------

void BM_JsonTable_ParseAssetRecords(benchmark::State& state) {
    const std::string& json = AssetRecords(static_cast<std::size_t>(state.range(0)));
    std::size_t treeBytes = 0;
    int32_t records = 0;
    for (auto _ : state) {
        // The table is built and destroyed within each round, so the time includes releasing the
        // tree as well as parsing.
        vask::json::JsonTable t(json);
        benchmark::DoNotOptimize(t.ArrayCount());
        treeBytes = t.ArenaBytes();
        records = t.ArrayCount();
    }
    SetBytes(state, json.size());
    // With no records the counter is 0 instead of a division by zero.
    state.counters["tree_bytes_per_record"] = records ? static_cast<double>(treeBytes) / records : 0;
}
// Sizes in MiB: the cost per MiB should not grow with the size.
BENCHMARK(BM_JsonTable_ParseAssetRecords)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_RapidJsonDom_ParseAssetRecordsBaseline(benchmark::State& state) {
    const std::string& json = AssetRecords(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse(json.c_str(), json.size());
        benchmark::DoNotOptimize(d.Size());
    }
    SetBytes(state, json.size());
}
// The sizes match those of the JsonTable benchmark, and both take the cached string from
// AssetRecords, so each size compares the two parsers on identical text.
BENCHMARK(BM_RapidJsonDom_ParseAssetRecordsBaseline)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
