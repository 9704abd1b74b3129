// 10,000 module-table objects (a LuaGameObject and its LuaObjectUpdate each, all of one script)
// calling "OnUpdate": one whole player frame, and the hooks' calls alone, against 10,000 raw
// lua_pcalls of the same function under the same traceback handler, in the same state.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "../HostStart.h"
#include "lua_components/LuaComponentsLibrary.h"
#include "lua_components/LuaObject.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/ScriptLoader.h"

namespace {

namespace fs = std::filesystem;

constexpr int kObjects = 10000;

struct Fixture {
    // The process id in the name keeps two runs at the same time from sharing one directory.
    fs::path dir = fs::temp_directory_path() / ("vask_bench_lua_objects_" + std::to_string(::getpid()));
    // The script loader's statics come first, so they outlive the object table, which still
    // closes the host's state at exit.
    bool loaderFirst = (luart::ScriptLoader::Current(), true);
    torvex::Player player;
    luart::LuaState* state = nullptr;
    std::vector<vask::LuaObjectUpdate*> hooks;
    // Registry reference to the Counter table, LUA_NOREF until the constructor's last step; the
    // raw benchmark fetches the table through it instead of looking up the global.
    int tableRef = LUA_NOREF;

    Fixture() {
        state = benchhost::Start(player, dir, &vask::LuaComponentsLibrary::Register);
        state->DoString("Counter = { frames = 0 }\n"
                        "function Counter.OnAwake(cmp) end\n"
                        "function Counter.OnEnable() end\n"
                        "function Counter.OnStart() end\n"
                        "function Counter.OnUpdate() Counter.frames = Counter.frames + 1 end\n",
                        "bench");
        auto tpl = torvex::SceneObject::CreateTemplate("unit");
        // The script name is set on the template before any copy is made, so the objects
        // instantiated from it below all run Counter.
        tpl->AddComponent<vask::LuaGameObject>()->mScriptName = "Counter";
        tpl->AddComponent<vask::LuaObjectUpdate>();
        hooks.reserve(kObjects);
        for (int i = 0; i < kObjects; ++i)
            hooks.push_back(torvex::Instantiate(tpl.Get())->GetComponent<vask::LuaObjectUpdate>().Get());
        // One frame runs before any timing, so the first-frame work of 10,000 objects stays out of
        // the measured loops.
        player.Frame(1.0f / 60.0f);  // the starts
        lua_State* L = state->L();
        lua_getglobal(L, "Counter");
        // luaL_ref pops the table it stores, which leaves the stack as it was before
        // lua_getglobal.
        tableRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~Fixture() { fs::remove_all(dir); }
};

Fixture& F() {
    // Built on first use and not deleted, so the three benchmarks share one player, one state and
    // the same hook pointers.
    static Fixture* f = new Fixture;
    return *f;
}

void BM_ModuleObjectsFrame10000(benchmark::State& st) {
    Fixture& f = F();
    for (auto _ : st) f.player.Frame(1.0f / 60.0f);
    // Counting objects as items makes the rate per object, comparable across the three benchmarks.
    st.SetItemsProcessed(st.iterations() * kObjects);
}

void BM_ModuleObjectsHookCalls10000(benchmark::State& st) {
    Fixture& f = F();
    // Calls the collected hooks directly, without Player::Frame, so the gap to the frame benchmark
    // is what the frame adds around the calls.
    for (auto _ : st)
        for (vask::LuaObjectUpdate* hook : f.hooks) hook->Call();
    st.SetItemsProcessed(st.iterations() * kObjects);
}

void BM_RawPCallOnUpdate10000(benchmark::State& st) {
    Fixture& f = F();
    lua_State* L = f.state->L();
    const int tracebackRef = f.state->Context()->Link()->TracebackRef();
    for (auto _ : st) {
        for (int i = 0; i < kObjects; ++i) {
            // With top = 0 the handler lands at 1, the table at 2 and the function at 3. lua_pcall
            // takes the function, and top + 1 names the handler by absolute index.
            const int top = lua_gettop(L);
            lua_rawgeti(L, LUA_REGISTRYINDEX, tracebackRef);
            lua_rawgeti(L, LUA_REGISTRYINDEX, f.tableRef);
            lua_getfield(L, -1, "OnUpdate");
            if (lua_pcall(L, 0, 0, top + 1) != 0) st.SkipWithError("the call failed");
            // Drops the handler and the table, and the error message too after a failed call, so
            // the stack does not grow over 10,000 rounds.
            lua_settop(L, top);
        }
    }
    st.SetItemsProcessed(st.iterations() * kObjects);
}

}  // namespace

BENCHMARK(BM_ModuleObjectsFrame10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModuleObjectsHookCalls10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawPCallOnUpdate10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
