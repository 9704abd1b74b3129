// The typed-value codec against RapidJSON on the same data, and framing a 64 KB body with
// compression against zlib's deflate of the same bytes.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/netclient/Codec.h"
#include "platform/netclient/Frame.h"

namespace {

using netclient::TypedArray;
using netclient::TypedObject;
using netclient::TypedValue;

// One reply record of ~100 encoded bytes; `records` of them under "dat".
std::shared_ptr<TypedObject> Reply(int records) {
    auto o = TypedObject::Create();
    o->PutInt("tid", 42);
    o->PutInt("ret", 0);
    auto list = TypedArray::Create();
    for (int i = 0; i < records; ++i) {
        // Each record gets its own object, since the list takes it by shared pointer and a reused
        // one could be changed after it was added.
        auto r = TypedObject::Create();
        r->PutInt("id", 1000 + i);
        r->PutUtfString("name", "item_" + std::to_string(i));
        // The LL suffix keeps the sum in 64 bits; the value doesn't fit in an int.
        r->PutLong("exp", 1234567890123LL + i);
        r->PutDouble("rate", 0.25 * i);
        r->PutBool("new", i % 2 == 0);
        r->PutIntArray("slots", {i, i + 1, i + 2});
        list->Add(TypedValue::Object(r));
    }
    o->PutArray("dat", list);
    return o;
}

// Builds the same tree as Reply, field by field. A field added to one must be added to the other,
// or the codecs are no longer compared on equal data.
rapidjson::Document JsonReply(int records) {
    rapidjson::Document d(rapidjson::kObjectType);
    // Nested values take their memory from the document's allocator, so they are valid only as
    // long as the document is.
    auto& a = d.GetAllocator();
    d.AddMember("tid", 42, a);
    d.AddMember("ret", 0, a);
    rapidjson::Value list(rapidjson::kArrayType);
    for (int i = 0; i < records; ++i) {
        rapidjson::Value r(rapidjson::kObjectType);
        r.AddMember("id", 1000 + i, a);
        // Passing the allocator makes RapidJSON copy the text. It must, because the temporary
        // string is gone after this statement; the literal keys are only referenced.
        r.AddMember("name", rapidjson::Value(("item_" + std::to_string(i)).c_str(), a), a);
        // RapidJSON has a constructor for int64_t, which need not be the same type as long long,
        // hence the cast.
        r.AddMember("exp", static_cast<int64_t>(1234567890123LL + i), a);
        r.AddMember("rate", 0.25 * i, a);
        r.AddMember("new", i % 2 == 0, a);
        rapidjson::Value slots(rapidjson::kArrayType);
        for (int k = 0; k < 3; ++k) slots.PushBack(i + k, a);
        r.AddMember("slots", slots, a);
        // PushBack moves the value and leaves r null, so r is declared anew for each record.
        list.PushBack(r, a);
    }
    d.AddMember("dat", list, a);
    return d;
}

// 1 KB and 100 KB of encoded typed data.
constexpr int kSmall = 9;
constexpr int kLarge = 1000;

void BM_TypedEncode(benchmark::State& state) {
    auto o = Reply(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(netclient::EncodeObject(*o));
    // One more encode after the loop finds the size, so it costs no measured time.
    state.counters["bytes"] = static_cast<double>(netclient::EncodeObject(*o).size());
}
BENCHMARK(BM_TypedEncode)->Arg(kSmall)->Arg(kLarge);

void BM_TypedDecode(benchmark::State& state) {
    const auto bytes = netclient::EncodeObject(*Reply(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(netclient::DecodeObject(bytes));
}
BENCHMARK(BM_TypedDecode)->Arg(kSmall)->Arg(kLarge);

void BM_RapidJsonWrite(benchmark::State& state) {
    const auto d = JsonReply(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A new buffer per pass keeps its growth from empty inside the measurement.
        rapidjson::StringBuffer sb;
        rapidjson::Writer<rapidjson::StringBuffer> w(sb);
        d.Accept(w);
        benchmark::DoNotOptimize(sb.GetString());
    }
}
BENCHMARK(BM_RapidJsonWrite)->Arg(kSmall)->Arg(kLarge);

void BM_RapidJsonParse(benchmark::State& state) {
    const auto d = JsonReply(static_cast<int>(state.range(0)));
    rapidjson::StringBuffer sb;
    rapidjson::Writer<rapidjson::StringBuffer> w(sb);
    d.Accept(w);
    const std::string text = sb.GetString();
    for (auto _ : state) {
        // A new document per pass times the building and freeing of the whole tree. Parse copies
        // strings out of the text and leaves it unchanged for the next pass.
        rapidjson::Document p;
        p.Parse(text.c_str(), text.size());
        benchmark::DoNotOptimize(p.IsObject());
    }
}
BENCHMARK(BM_RapidJsonParse)->Arg(kSmall)->Arg(kLarge);

// A 64 KB encoded body of reply records (compressible, as replies are).
std::vector<uint8_t> Body64K() {
    // 640 records of about 100 bytes come near the 65,536 wanted. The resize then cuts the tail or
    // pads with zeros, so the result is only bytes to frame and need not decode as an object.
    auto bytes = netclient::EncodeObject(*Reply(640));
    bytes.resize(64 * 1024);
    return bytes;
}

void BM_FrameCompressed64K(benchmark::State& state) {
    netclient::FrameCodec codec;
    // The body is far longer than 128 bytes, so the compressing path is the one measured.
    codec.SetCompressionThreshold(128);
    const auto body = Body64K();
    for (auto _ : state) benchmark::DoNotOptimize(codec.WriteBody(body));
}
BENCHMARK(BM_FrameCompressed64K);

void BM_ZlibDeflate64K(benchmark::State& state) {
    const auto body = Body64K();
    // compressBound gives the worst-case size, so compress2 can't run out of room.
    std::vector<uint8_t> out(compressBound(static_cast<uLong>(body.size())));
    for (auto _ : state) {
        // compress2 reads n as the room available and overwrites it with the compressed length, so
        // it must be set again before each call.
        uLongf n = static_cast<uLongf>(out.size());
        compress2(out.data(), &n, body.data(), static_cast<uLong>(body.size()), Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ZlibDeflate64K);

}  // namespace

BENCHMARK_MAIN();
