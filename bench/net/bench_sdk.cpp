// One SDK answer forwarded to the scripts' ext table (entry guard, field lookup, protected call
// with the table and the text) beside a bare lua_pcall of the same function with two arguments,
// in the same run.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "net/LuaSDK.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/LuaTable.h"

namespace {

struct Fixture {
    Fixture() {
        state.DoString("N = 0; EXT = {}; function EXT:OnSdkMessage(text) N = N + #text end", "bench");
        lua_State* L = state.L();
        lua_getglobal(L, "EXT");
        vask::LuaSDK::SetExt(luart::CheckLuaTable(L, -1));
        lua_pop(L, 1);
    }
    ~Fixture() { vask::LuaSDK::SetExt(nullptr); }
    luart::LuaState state;
    const std::optional<std::string> text = std::string("{\"code\":0,\"msg\":\"hello\"}");
};

Fixture& F() {
    static Fixture* f = new Fixture();
    return *f;
}

void BM_ForwardAnswer(benchmark::State& st) {
    Fixture& f = F();
    for (auto _ : st) benchmark::DoNotOptimize(vask::LuaSDK::CallExt("OnSdkMessage", f.text, false));
}
BENCHMARK(BM_ForwardAnswer);

void BM_BarePcall(benchmark::State& st) {
    Fixture& f = F();
    lua_State* L = f.state.L();
    lua_getglobal(L, "EXT");
    lua_getfield(L, -1, "OnSdkMessage");
    const int table = lua_gettop(L) - 1, fn = lua_gettop(L);
    for (auto _ : st) {
        lua_pushvalue(L, fn);
        lua_pushvalue(L, table);
        lua_pushlstring(L, f.text->data(), f.text->size());
        if (lua_pcall(L, 2, 0, 0) != 0) st.SkipWithError("the call failed");
    }
    lua_settop(L, 0);
}
BENCHMARK(BM_BarePcall);

}  // namespace

BENCHMARK_MAIN();
