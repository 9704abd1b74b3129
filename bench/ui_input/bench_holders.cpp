// One recycling-grid item filled through LuaWrapViewHolder into its table's method, which
// answers a boolean (the component's call by name: entry guard, traceback handler, table
// first, item and index), beside a bare lua_pcall of the same function with the same
// arguments returning a boolean; the counter "items" is items per second.

#include <benchmark/benchmark.h>

#include <memory>

#include "lua_components/LuaCmp.h"
#include "BindState.h"
#include "lua_host/LuaBindCustom.h"
#include "lua_host/LuaBindHooks.h"
#include "lua_host/LuaBinders.h"
#include "lua_host/LuaHostLibrary.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/Stack.h"
#include "ui_input/UiInputLibrary.h"
#include "ui_input/WrapViewHolders.h"
#include "ui_widgets/UIWrapGrid.h"
#include "ui_widgets/UiWidgetsLibrary.h"

namespace {

using torvex::SceneObject;

// The UI widgets library is registered before the UI input library because it declares the grid
// hook that the latter fills. Each benchmark function makes its own fixture as a local, so set-up
// and teardown stay outside the timed loop.
struct Fixture {
    Fixture() {
        benchhost::BindAndStart(state, vask::LuaComponentsLibrary::Register, vask::UiWidgetsLibrary::Register,
                                vask::UiInputLibrary::Register);
        // The method answers true for every index from 0 up, so each item filled with a masked
        // index counts as shown. The chunk must run before the lookup below, which finds its
        // object by the name "screen".
        state.DoString(R"(
            screen = {}
            function screen:OnWrapGridInitItem(item, index) return index >= 0 end
            cmp = SceneObject.New("screen"):AddComponent("LuaCmp")
            cmp.luaTable = screen
        )", "bench");
        cmp = SceneObject::Find("screen")->GetComponent<vask::LuaCmp>().Get();
        grid = SceneObject::Create("grid")->AddComponent<vask::UIWrapGrid>().Get();
        holder = grid->sceneObject()->AddComponent<vask::LuaWrapViewHolder>().Get();
        holder->SetLuaCmp(cmp);
        item = SceneObject::Create("item").Get();
    }
    // This body runs before the members are destroyed, so the registries are emptied while the
    // state is still open. The members then go in reverse order: the state closes first, with the
    // player still alive.
    ~Fixture() {
        vask::LuaBindCustom::Reset();
        vask::LuaBinders::Reset();
        vask::LuaBindHooks::Reset();
    }
    torvex::Player player;
    luart::LuaState state;
    vask::LuaCmp* cmp = nullptr;
    vask::UIWrapGrid* grid = nullptr;
    vask::LuaWrapViewHolder* holder = nullptr;
    SceneObject* item = nullptr;
};

void BM_HolderInitItem(benchmark::State& st) {
    Fixture f;
    int32_t index = 0;
    int shown = 0;
    // The mask applies to the old value of index, so the items run 0 to 1023 and then start at 0
    // again; the baseline uses the same sequence.
    for (auto _ : st) shown += f.holder->OnWrapViewInitItem(*f.grid, f.item, index++ & 1023) ? 1 : 0;
    benchmark::DoNotOptimize(shown);
    st.counters["items"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HolderInitItem);

void BM_BarePCallBoolBaseline(benchmark::State& st) {
    Fixture f;
    lua_State* L = f.state.L();
    lua_getglobal(L, "screen");
    // The table, the function and the item stay on the stack for the whole loop, so an iteration
    // only copies them by absolute index and pays for no global or field lookup.
    const int table = lua_gettop(L);
    lua_getfield(L, table, "OnWrapGridInitItem");
    const int fn = lua_gettop(L);
    luart::PushObject(L, f.item);
    const int itemIdx = lua_gettop(L);
    int32_t index = 0;
    int shown = 0;
    for (auto _ : st) {
        lua_pushvalue(L, fn);
        // The table goes in as the first argument because the function was defined with a colon
        // and expects self. With the item and the index that makes the 3 arguments given to
        // lua_pcall; the final 0 means no message handler.
        lua_pushvalue(L, table);
        lua_pushvalue(L, itemIdx);
        lua_pushinteger(L, index++ & 1023);
        if (lua_pcall(L, 3, 1, 0) != 0) st.SkipWithError("pcall failed");
        shown += lua_toboolean(L, -1);
        // A call leaves exactly one value, the boolean or an error message, so one pop restores
        // the stack height either way.
        lua_pop(L, 1);
    }
    lua_settop(L, table - 1);
    benchmark::DoNotOptimize(shown);
    st.counters["items"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BarePCallBoolBaseline);

}  // namespace

BENCHMARK_MAIN();
