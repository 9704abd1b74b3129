// The host's per-frame beats against bare protected calls, and the host's start-up to the end
// of the entry script against a plain state that opens its libraries and runs the same file.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/CoreModule.h"
#include "lua_host/LuaConst.h"
#include "lua_host/LuaManager.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/lua/ScriptLoader.h"
#include "util/Encryption.h"

namespace {

namespace fs = std::filesystem;

// A small entry script: a few tables, functions and string operations.
const char* const kEntry = R"(
local t = {}
for i = 1, 64 do t[i] = { id = i, name = "item" .. i } end
function Sum() local s = 0 for i = 1, #t do s = s + t[i].id end return s end
ENTRY_SUM = Sum()
)";

struct Game {
    fs::path dir;
    Game() {
        dir = fs::temp_directory_path() / ("vask_bench_lua_host_" + std::to_string(::getpid()));
        fs::create_directories(dir / "scripts");
        auto packed = *vask::util::Encryption::Compress(std::string_view(kEntry), vask::util::Encryption::EN_SKIP, 1);
        std::ofstream(dir / "scripts" / "entry.lua", std::ios::binary)
            .write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
        std::ofstream(dir / "plain_entry.lua") << kEntry;
        torvex::Application::SetPersistentDataPath((dir / "persistent").string());
        vask::LuaConst::SetSearchPaths({(dir / "scripts").string() + "/?.lua"});
    }
    ~Game() { fs::remove_all(dir); }
};

vask::LuaManager* StartHost(torvex::Player& player) {
    vask::CoreModule<vask::LuaManager>::Init();
    player.Frame(1.0f / 60.0f);
    player.Frame(1.0f / 60.0f);
    return vask::LuaManager::Instance().Get();
}

void BM_HostBeats(benchmark::State& st) {
    Game game;
    torvex::Player player;
    vask::LuaManager* host = StartHost(player);
    if (!host || !host->startUpDone()) {
        st.SkipWithError("host did not start");
        return;
    }
    for (auto _ : st) {
        host->Update();
        host->LateUpdate();
        host->FixedUpdate();
    }
}
BENCHMARK(BM_HostBeats);

void BM_BarePcalls(benchmark::State& st) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, "function U(a, b) end function LU() end function FU(a) end");
    lua_getglobal(L, "U");
    const int u = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getglobal(L, "LU");
    const int lu = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getglobal(L, "FU");
    const int fu = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : st) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, u);
        lua_pushnumber(L, 1.0 / 60);
        lua_pushnumber(L, 1.0 / 60);
        lua_pcall(L, 2, 0, 0);
        lua_rawgeti(L, LUA_REGISTRYINDEX, lu);
        lua_pcall(L, 0, 0, 0);
        lua_rawgeti(L, LUA_REGISTRYINDEX, fu);
        lua_pushnumber(L, 0.02);
        lua_pcall(L, 1, 0, 0);
    }
    lua_close(L);
}
BENCHMARK(BM_BarePcalls);

void BM_HostStartUpToEntryDone(benchmark::State& st) {
    Game game;
    torvex::Player player;
    for (auto _ : st) {
        vask::LuaManager* host = StartHost(player);
        if (!host || !host->startUpDone()) {
            st.SkipWithError("host did not start");
            break;
        }
        st.PauseTiming();
        torvex::DestroyImmediate(host->sceneObject());
        st.ResumeTiming();
    }
}
BENCHMARK(BM_HostStartUpToEntryDone)->Unit(benchmark::kMicrosecond);

void BM_PlainStateRunsTheSameFile(benchmark::State& st) {
    Game game;
    const std::string path = (game.dir / "plain_entry.lua").string();
    for (auto _ : st) {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        if (luaL_dofile(L, path.c_str()) != 0) st.SkipWithError("entry failed");
        lua_close(L);
    }
}
BENCHMARK(BM_PlainStateRunsTheSameFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
