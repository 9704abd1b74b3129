// A Lua loop setting transform.localPosition, beside the same number of calls to a bare
// registered C function that takes three numbers, in the same run.

#include <benchmark/benchmark.h>

#include <memory>

#include "lua_host/LuaBindCustom.h"
#include "lua_host/LuaValueTypeExtend.h"
#include "lua_host/bindings/GeneratedBindings.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/lua/LuaState.h"

namespace {

constexpr int kIterations = 1'000'000;

// Takes three numbers, as the position setter does.
int BareThreeNumbers(lua_State* L) {
    const double sum = lua_tonumber(L, 1) + lua_tonumber(L, 2) + lua_tonumber(L, 3);
    benchmark::DoNotOptimize(sum);
    return 0;
}

struct Fixture {
    Fixture() {
        vask::LuaBindCustom::Reset();
        vask::LuaBindCustom::Bind(state);
        vask::RegisterGeneratedBindings(state);
        state.Start();
        vask::LuaValueTypeExtend::Register(state);
        vask::RegisterValueTypeBindings(state);
        lua_register(state.L(), "BareThreeNumbers", BareThreeNumbers);
        state.DoString(R"(
            local go = SceneObject.New("bench")
            bench_t = go.transform
            function SetLocalPosition(n)
                local t, V = bench_t, Vec3.New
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
        if (lua_pcall(L, 1, 0, 0) != 0) throw std::runtime_error(lua_tostring(L, -1));
        state.Collect();
    }
    torvex::Player player;
    luart::LuaState state;
};

Fixture& F() {
    static auto* f = new Fixture();
    return *f;
}

void BM_BareCFunctionThreeNumbers(benchmark::State& s) {
    for (auto _ : s) F().Run("BareCalls");
    s.SetItemsProcessed(s.iterations() * kIterations);
}
BENCHMARK(BM_BareCFunctionThreeNumbers)->Unit(benchmark::kMillisecond);

void BM_SetTransformLocalPosition(benchmark::State& s) {
    for (auto _ : s) F().Run("SetLocalPosition");
    s.SetItemsProcessed(s.iterations() * kIterations);
}
BENCHMARK(BM_SetTransformLocalPosition)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
