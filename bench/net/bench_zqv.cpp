// JSON reply text to a typed object, against an independent DOM parse of the same text; a Lua
// table to a typed object, against the cjson module's encode of the same table.

#include <string>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include "net/LuaServer.h"
#include "net/ZqvUtil.h"
#include "platform/lua/LuaState.h"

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

// 10,000 named fields: integers, fractions, texts and flags in turn.
constexpr const char* kTableChunk = R"(
local t = {}
for i = 1, 10000 do
    local k = i % 4
    if k == 0 then t["i" .. i] = i
    elseif k == 1 then t["f" .. i] = i + 0.25
    elseif k == 2 then t["s" .. i] = "text " .. i
    else t["b" .. i] = (i % 3 == 0) end
end
bench_table = t
bench_encode = require("cjson").encode
)";

struct TableRig {
    luart::LuaState state;
    TableRig() { state.DoString(kTableChunk, "bench"); }
};

TableRig& Rig() {
    static TableRig rig;
    return rig;
}

void BM_LuaTableToZqvObject(benchmark::State& state) {
    lua_State* L = Rig().state.L();
    lua_getglobal(L, "bench_table");
    for (auto _ : state) benchmark::DoNotOptimize(vask::LuaServer::LuaTableToZqvObject(L, -1));
    lua_pop(L, 1);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}
BENCHMARK(BM_LuaTableToZqvObject);

void BM_CjsonEncode(benchmark::State& state) {
    lua_State* L = Rig().state.L();
    for (auto _ : state) {
        lua_getglobal(L, "bench_encode");
        lua_getglobal(L, "bench_table");
        if (lua_pcall(L, 1, 1, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            lua_pop(L, 1);
            break;
        }
        benchmark::DoNotOptimize(lua_objlen(L, -1));
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}
BENCHMARK(BM_CjsonEncode);

}  // namespace
BENCHMARK_MAIN();
