// Collect and StepCollect of 10,000 function handles dropped on another thread, beside the same
// release in the raw C API (drop the function's entry in a function-to-reference table, then
// luaL_unref, as the runtime does to keep one handle per function), and a bare luaL_unref loop as
// the floor, in the same run.

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

#include "platform/lua/Convert.h"
#include "platform/lua/LuaFunction.h"
#include "platform/lua/LuaState.h"

namespace {

constexpr int kHandles = 10000;

struct Fixture {
    Fixture() {
        state.Start();
        L = state.L();
        state.DoString("Fns = {} for i = 1, 10000 do Fns[i] = function() return i end end", "bench");
    }
    ~Fixture() { state.Dispose(); }

    // kHandles handles of distinct functions, dropped on a worker thread so that their
    // references wait for Collect.
    void DropHandlesOffThread() {
        std::vector<std::shared_ptr<luart::LuaFunction>> handles;
        handles.reserve(kHandles);
        lua_getglobal(L, "Fns");
        for (int i = 1; i <= kHandles; ++i) {
            lua_rawgeti(L, -1, i);
            handles.push_back(luart::ToLuaFunction(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        std::thread([h = std::move(handles)]() mutable {
            for (auto& fn : h) fn->Dispose();
            h.clear();
        }).join();
    }

    luart::LuaState state;
    lua_State* L = nullptr;
};

Fixture& F() {
    static Fixture f;
    return f;
}

void BM_Collect10000Handles(benchmark::State& st) {
    Fixture& f = F();
    for (auto _ : st) {
        st.PauseTiming();
        f.DropHandlesOffThread();
        st.ResumeTiming();
        benchmark::DoNotOptimize(f.state.Collect());
    }
}
BENCHMARK(BM_Collect10000Handles)->Unit(benchmark::kMicrosecond);

// StepCollect drains the dropped references too and then a bounded number of collected objects.
void BM_StepCollect10000Handles(benchmark::State& st) {
    Fixture& f = F();
    for (auto _ : st) {
        st.PauseTiming();
        f.DropHandlesOffThread();
        st.ResumeTiming();
        benchmark::DoNotOptimize(f.state.StepCollect());
    }
}
BENCHMARK(BM_StepCollect10000Handles)->Unit(benchmark::kMicrosecond);

// Fills refs with kHandles references of the functions in Fns (and, with `reverse`, the
// function-to-reference table at the registry index it returns).
int RefAll(lua_State* L, std::vector<int>& refs, bool reverse) {
    int rev = LUA_NOREF;
    if (reverse) {
        lua_newtable(L);
        rev = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_rawgeti(L, LUA_REGISTRYINDEX, rev);
    }
    lua_getglobal(L, "Fns");
    for (int i = 0; i < kHandles; ++i) {
        lua_rawgeti(L, -1, i + 1);
        if (reverse) {
            lua_pushvalue(L, -1);
            refs[static_cast<std::size_t>(i)] = luaL_ref(L, LUA_REGISTRYINDEX);
            lua_pushinteger(L, refs[static_cast<std::size_t>(i)]);
            lua_rawset(L, -4);
        } else {
            refs[static_cast<std::size_t>(i)] = luaL_ref(L, LUA_REGISTRYINDEX);
        }
    }
    lua_pop(L, reverse ? 2 : 1);
    return rev;
}

void BM_UnrefWithReverseMapBaseline(benchmark::State& st) {
    lua_State* L = F().L;
    std::vector<int> refs(kHandles);
    for (auto _ : st) {
        st.PauseTiming();
        const int rev = RefAll(L, refs, true);
        st.ResumeTiming();
        lua_rawgeti(L, LUA_REGISTRYINDEX, rev);
        for (int r : refs) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, r);
            if (lua_isfunction(L, -1)) {
                lua_pushvalue(L, -1);
                lua_rawget(L, -3);
                const bool same = lua_tointeger(L, -1) == r;
                lua_pop(L, 1);
                if (same) {
                    lua_pushnil(L);
                    lua_rawset(L, -3);
                } else {
                    lua_pop(L, 1);
                }
            } else {
                lua_pop(L, 1);
            }
            luaL_unref(L, LUA_REGISTRYINDEX, r);
        }
        lua_pop(L, 1);
        st.PauseTiming();
        luaL_unref(L, LUA_REGISTRYINDEX, rev);
        st.ResumeTiming();
    }
}
BENCHMARK(BM_UnrefWithReverseMapBaseline)->Unit(benchmark::kMicrosecond);

void BM_BareUnrefFloor(benchmark::State& st) {
    lua_State* L = F().L;
    std::vector<int> refs(kHandles);
    for (auto _ : st) {
        st.PauseTiming();
        RefAll(L, refs, false);
        st.ResumeTiming();
        for (int r : refs) luaL_unref(L, LUA_REGISTRYINDEX, r);
    }
}
BENCHMARK(BM_BareUnrefFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
