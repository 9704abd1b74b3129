// A Lua loop setting transform.localPosition, beside the same loop through a raw __newindex that
// reads the same Vec3 table's fields into a native vector (like for like), and beside bare calls of
// a C function that takes three numbers (the floor), in the same run.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "lua_host/LuaBindCustom.h"
#include "lua_host/LuaBinders.h"
#include "lua_host/LuaHostLibrary.h"
#include "lua_host/LuaValueTypeExtend.h"
#include "lua_host/bindings/GeneratedBindings.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/lua/LuaState.h"

namespace {

// Runs three Lua loops of a million steps through Fixture::Run, so one benchmark iteration covers
// a million operations. Both position loops build a new Vec3 on each step, so that cost appears in
// both and their difference lies in the assignment; the bare loop builds none. The fixture
// prepares the host, the bindings and the scripts once, on first use.
constexpr int kIterations = 1'000'000;

// Takes three numbers, as the position setter does.
int BareThreeNumbers(lua_State* L) {
    const double sum = lua_tonumber(L, 1) + lua_tonumber(L, 2) + lua_tonumber(L, 3);
    benchmark::DoNotOptimize(sum);
    return 0;
}

// A userdata whose raw __newindex takes "localPosition" and reads a Vec3 table's x, y, z.
torvex::Vec3 gRawPosition;
int RawNewIndex(lua_State* L) {
    // The arguments are the userdata at 1, the key at 2 and the assigned value at 3.
    const char* key = lua_tostring(L, 2);
    if (!key || std::strcmp(key, "localPosition") != 0 || !lua_istable(L, 3)) return luaL_error(L, "bad set");
    lua_getfield(L, 3, "x");
    lua_getfield(L, 3, "y");
    lua_getfield(L, 3, "z");
    // The fields were pushed in the order x, y, z, so x is at -3 and z at -1. For V(7, 2, 3) this
    // stores (7, 2, 3).
    gRawPosition = torvex::Vec3(static_cast<float>(lua_tonumber(L, -3)), static_cast<float>(lua_tonumber(L, -2)),
                                static_cast<float>(lua_tonumber(L, -1)));
    lua_pop(L, 3);
    return 0;
}

struct Fixture {
    Fixture() {
        vask::LuaHostLibrary::Register();
        vask::LuaBindCustom::Bind(state);
        vask::LuaBinders::RunAll(state);
        state.Start();
        vask::LuaValueTypeExtend::Register(state);
        vask::RegisterValueTypeBindings(state);
        lua_register(state.L(), "BareThreeNumbers", BareThreeNumbers);
        // The block's bytes are never read; it exists to carry the metatable. A userdata has no
        // fields of its own, so __newindex runs on every assignment, whereas a table would skip it
        // for keys already present.
        lua_newuserdata(state.L(), 8);
        lua_createtable(state.L(), 0, 1);
        lua_pushcfunction(state.L(), RawNewIndex);
        lua_setfield(state.L(), -2, "__newindex");
        lua_setmetatable(state.L(), -2);
        lua_setglobal(state.L(), "raw_t");
        state.DoString(R"(
            local go = SceneObject.New("bench")
            bench_t = go.transform
            function SetLocalPosition(n)
                local t, V = bench_t, Vec3.New
                for i = 1, n do t.localPosition = V(i, 2, 3) end
            end
            function RawSetLocalPosition(n)
                local t, V = raw_t, Vec3.New
                for i = 1, n do t.localPosition = V(i, 2, 3) end
            end
            function BareCalls(n)
                local f = BareThreeNumbers
                for i = 1, n do f(i, 2, 3) end
            end)",
                       "bench");
    }
    void Run(const char* fn) {
        lua_State* L = state.L();
        lua_getglobal(L, fn);
        lua_pushinteger(L, kIterations);
        // A script error becomes a C++ exception carrying Lua's message, so a failing loop cannot
        // pass for a fast one.
        if (lua_pcall(L, 1, 0, 0) != 0) throw std::runtime_error(lua_tostring(L, -1));
        // Collect runs inside the timed region, so its cost is included in all three rows.
        state.Collect();
    }
    // Members are initialised before the constructor body, so the player already exists when the
    // script creates its scene object.
    torvex::Player player;
    luart::LuaState state;
};

Fixture& F() {
    // Allocated and never deleted, so neither the state nor the player is torn down at exit.
    static auto* f = new Fixture();
    return *f;
}

void BM_BareCFunctionThreeNumbers(benchmark::State& s) {
    for (auto _ : s) F().Run("BareCalls");
    s.SetItemsProcessed(s.iterations() * kIterations);
}
// With a million calls per iteration, each millisecond shown equals one nanosecond per call: 50 ms
// means 50 ns.
BENCHMARK(BM_BareCFunctionThreeNumbers)->Unit(benchmark::kMillisecond);

void BM_RawNewIndexVec3TableBaseline(benchmark::State& s) {
    for (auto _ : s) F().Run("RawSetLocalPosition");
    s.SetItemsProcessed(s.iterations() * kIterations);
}
BENCHMARK(BM_RawNewIndexVec3TableBaseline)->Unit(benchmark::kMillisecond);

void BM_SetTransformLocalPosition(benchmark::State& s) {
    for (auto _ : s) F().Run("SetLocalPosition");
    s.SetItemsProcessed(s.iterations() * kIterations);
}
BENCHMARK(BM_SetTransformLocalPosition)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
