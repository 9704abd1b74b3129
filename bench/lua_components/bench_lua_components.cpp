// Calls by name on a LuaCmp's table (0, 1, 3 and 5 numbers, with and without a result) against
// a raw loop of lua_rawgeti + lua_getfield + lua_pcall on the same table, in the same state, and
// the heap allocations per call, counted by this program's operator new.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "lua_components/LuaCmp.h"
#include "lua_components/LuaComponentsLibrary.h"
#include "lua_host/LuaBindCustom.h"
#include "lua_host/LuaHostLibrary.h"
#include "lua_host/MainStateGate.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/lua/LuaState.h"

namespace {
std::atomic<long> gAllocations{0};
}  // namespace

// Out of line, so the compiler does not pair the malloc and free it would see inlined.
[[gnu::noinline]] void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// One state with the component layer's classes, the host's gate on its entries, and a LuaCmp
// bound to a table T with F (no result) and G (returns one number).
struct Fixture {
    torvex::Player player;
    luart::LuaState state;
    vask::LuaCmp* cmp = nullptr;
    int tableRef = LUA_NOREF;

    Fixture() {
        vask::LuaHostLibrary::Register();
        vask::LuaComponentsLibrary::Register();
        vask::LuaBindCustom::Bind(state);
        vask::MainStateGate::GuardEntriesOf(state);
        auto go = torvex::SceneObject::Create("bench");
        cmp = go->AddComponent<vask::LuaCmp>().Get();
        lua_State* L = state.L();
        luart::PushObject(L, cmp);
        lua_setglobal(L, "cmp");
        state.DoString("T = { n = 0 }\n"
                       "function T:F(a, b, c, d, e) end\n"
                       "function T:G(a, b, c, d, e) return 1 end\n"
                       "cmp.luaTable = T",
                       "bench");
        tableRef = cmp->tableRef();
    }
};

Fixture& F() {
    static Fixture* f = new Fixture;
    return *f;
}

void Report(benchmark::State& st, long allocations) {
    st.counters["allocs_per_call"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(st.iterations()));
}

template <bool WithResult>
void CallByName(benchmark::State& st) {
    vask::LuaCmp& cmp = *F().cmp;
    const int n = static_cast<int>(st.range(0));
    double r = 0;
    const long before = gAllocations.load();
    for (auto _ : st) {
        bool ok = false;
        if constexpr (WithResult) {
            auto res = vask::LuaCmp::Result(r);
            switch (n) {
                case 0: ok = cmp.CallFunction("G", res); break;
                case 1: ok = cmp.CallFunction("G", res, 1); break;
                case 3: ok = cmp.CallFunction("G", res, 1, 2, 3); break;
                default: ok = cmp.CallFunction("G", res, 1, 2, 3, 4, 5); break;
            }
        } else {
            switch (n) {
                case 0: ok = cmp.CallFunction("F"); break;
                case 1: ok = cmp.CallFunction("F", 1); break;
                case 3: ok = cmp.CallFunction("F", 1, 2, 3); break;
                default: ok = cmp.CallFunction("F", 1, 2, 3, 4, 5); break;
            }
        }
        benchmark::DoNotOptimize(ok);
    }
    benchmark::DoNotOptimize(r);
    Report(st, gAllocations.load() - before);
}

template <bool WithResult>
void RawLoop(benchmark::State& st) {
    lua_State* L = F().state.L();
    const int ref = F().tableRef;
    const int n = static_cast<int>(st.range(0));
    const long before = gAllocations.load();
    for (auto _ : st) {
        const int top = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_getfield(L, -1, WithResult ? "G" : "F");
        lua_pushvalue(L, -2);
        for (int i = 1; i <= n; ++i) lua_pushnumber(L, i);
        if (lua_pcall(L, n + 1, WithResult ? 1 : 0, 0) != 0) st.SkipWithError("call failed");
        if constexpr (WithResult) benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_settop(L, top);
    }
    Report(st, gAllocations.load() - before);
}

void BM_CallFunction(benchmark::State& st) { CallByName<false>(st); }
// The same call in a state without an entry guard: what the main-state gate adds.
void BM_CallFunctionUnguarded(benchmark::State& st) {
    const std::shared_ptr<luart::StateLink>& link = F().state.Context()->Link();
    luart::EntryGuard* guard = link->Guard();
    link->SetEntryGuard(nullptr);
    CallByName<false>(st);
    link->SetEntryGuard(guard);
}
void BM_CallFunctionResult(benchmark::State& st) { CallByName<true>(st); }
void BM_RawPCall(benchmark::State& st) { RawLoop<false>(st); }
void BM_RawPCallResult(benchmark::State& st) { RawLoop<true>(st); }

}  // namespace

BENCHMARK(BM_CallFunction)->Arg(0)->Arg(1)->Arg(3)->Arg(5);
BENCHMARK(BM_CallFunctionUnguarded)->Arg(0)->Arg(5);
BENCHMARK(BM_RawPCall)->Arg(0)->Arg(1)->Arg(3)->Arg(5);
BENCHMARK(BM_CallFunctionResult)->Arg(0)->Arg(1)->Arg(3)->Arg(5);
BENCHMARK(BM_RawPCallResult)->Arg(0)->Arg(1)->Arg(3)->Arg(5);

BENCHMARK_MAIN();
