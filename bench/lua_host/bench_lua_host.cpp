// The host's per-frame beats against bare protected calls; the host's start-up to the end of the
// entry script against a plain state that opens its libraries and runs the same file; and a
// script `require` through the container (read, unscramble, inflate, compile, run) against
// reading a gzip of the same text, inflating it with zlib, luaL_loadbuffer and a call.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "../ZlibGzip.h"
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

// A module of about 64 KiB of code: many small functions and a table of them.
std::string BigModule() {
    std::string s = "local M = {}\n";
    // The size is tested before each append, so the text ends at or just past 65,536 bytes, always
    // on a whole function. For i = 1 the line defines M.f1, which returns #t + a * 1.
    for (int i = 0; s.size() < 64 * 1024; ++i) {
        const std::string n = std::to_string(i);
        s += "function M.f" + n + "(a, b) local t = { a, b, \"v" + n + "\" } return #t + a * " + n + " end\n";
    }
    return s + "return M\n";
}

void WriteFile(const fs::path& path, const std::vector<unsigned char>& bytes) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the function returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Lays out the files the benchmarks read and sets the host's static paths, so it must be built
// before StartHost. Packed scripts go under scripts/, with the plain entry and the gzip beside
// that directory. Declared ahead of the player in each benchmark, it is destroyed after it, so the
// files outlast the player.
struct Game {
    fs::path dir;
    Game() {
        dir = fs::temp_directory_path() / ("vask_bench_lua_host_" + std::to_string(::getpid()));
        fs::create_directories(dir / "scripts");
        auto packed = *vask::util::Encryption::Compress(std::string_view(kEntry), vask::util::Encryption::EN_SKIP, 1);
        std::ofstream(dir / "scripts" / "entry.lua", std::ios::binary)
            .write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
        std::ofstream(dir / "plain_entry.lua") << kEntry;
        const std::string big = BigModule();
        // Both this container and the gzip below are made from the same string, so the require
        // benchmark and its baseline load identical source.
        WriteFile(dir / "scripts" / "bigmod.lua", *vask::util::Encryption::Compress(std::string_view(big), vask::util::Encryption::EN_SKIP, 1));
        WriteFile(dir / "bigmod.lua.gz", benchsupport::ZlibGzip(big.data(), big.size()));
        torvex::Application::SetPersistentDataPath((dir / "persistent").string());
        // The module name takes the place of the question mark: require('bigmod') resolves to
        // scripts/bigmod.lua.
        vask::LuaConst::SetSearchPaths({(dir / "scripts").string() + "/?.lua"});
    }
    ~Game() { fs::remove_all(dir); }
};

// Creates the host module and gives it two frames to start. The result may be null or not yet
// started, so callers test both the pointer and startUpDone() before using it.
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
        // The three beats are called directly rather than through Player::Frame, so nothing else a
        // frame does is measured.
        host->Update();
        host->LateUpdate();
        host->FixedUpdate();
    }
}
BENCHMARK(BM_HostBeats);

void BM_BarePcalls(benchmark::State& st) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // Three empty functions taking two, no and one argument, so the loop measures call and
    // argument cost alone.
    luaL_dostring(L, "function U(a, b) end function LU() end function FU(a) end");
    lua_getglobal(L, "U");
    const int u = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getglobal(L, "LU");
    const int lu = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getglobal(L, "FU");
    const int fu = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : st) {
        // Each call pushes the function first and its arguments after it, as lua_pcall expects.
        // Asking for no results leaves the stack level after each of the three calls.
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

// As BM_BarePcalls with the traceback handler every reporting host calls through.
void BM_BarePcallsWithHandler(benchmark::State& st) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, "function U(a, b) end function LU() end function FU(a) end");
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    const int tb = luaL_ref(L, LUA_REGISTRYINDEX);
    // luaL_ref has already popped the traceback function; this removes the debug table that was
    // under it.
    lua_pop(L, 1);
    int refs[3];
    for (int i = 0; i < 3; ++i) {
        lua_getglobal(L, i == 0 ? "U" : i == 1 ? "LU" : "FU");
        refs[i] = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    // Argument counts in the same order as refs: U takes two, LU none, FU one.
    const int nargs[3] = {2, 0, 1};
    for (auto _ : st) {
        for (int i = 0; i < 3; ++i) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, tb);
            // The handler's index is taken as absolute because later pushes would shift a relative
            // one. On an empty stack the handler is 1, U is 2 and its arguments are 3 and 4; after
            // the call only the handler is left to pop.
            const int handler = lua_gettop(L);
            lua_rawgeti(L, LUA_REGISTRYINDEX, refs[i]);
            for (int a = 0; a < nargs[i]; ++a) lua_pushnumber(L, 1.0 / 60);
            lua_pcall(L, nargs[i], 0, handler);
            lua_pop(L, 1);
        }
    }
    lua_close(L);
}
BENCHMARK(BM_BarePcallsWithHandler);

void BM_HostStartUpToEntryDone(benchmark::State& st) {
    Game game;
    torvex::Player player;
    for (auto _ : st) {
        // The timed part is the whole of StartHost, including its two frames.
        vask::LuaManager* host = StartHost(player);
        if (!host || !host->startUpDone()) {
            st.SkipWithError("host did not start");
            break;
        }
        st.PauseTiming();
        // The host must be gone before the next iteration, so that Init starts a new one instead
        // of meeting the old. The teardown runs with the timer paused.
        torvex::DestroyImmediate(host->sceneObject());
        st.ResumeTiming();
    }
}
BENCHMARK(BM_HostStartUpToEntryDone)->Unit(benchmark::kMicrosecond);

void BM_PlainStateRunsTheSameFile(benchmark::State& st) {
    Game game;
    const std::string path = (game.dir / "plain_entry.lua").string();
    for (auto _ : st) {
        // Each iteration opens a new state, so no globals or loaded libraries carry over; closing
        // it is part of the measured time.
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        if (luaL_dofile(L, path.c_str()) != 0) st.SkipWithError("entry failed");
        lua_close(L);
    }
}
BENCHMARK(BM_PlainStateRunsTheSameFile)->Unit(benchmark::kMicrosecond);

void BM_RequireThroughContainer(benchmark::State& st) {
    Game game;
    torvex::Player player;
    vask::LuaManager* host = StartHost(player);
    luart::LuaState* state = vask::LuaManager::mainState();
    if (!host || !host->startUpDone() || !state) {
        st.SkipWithError("host did not start");
        return;
    }
    for (auto _ : st) {
        // Clearing package.loaded makes require load the file again; otherwise every pass after
        // the first would just return the cached table. Assigning BIG replaces the previous
        // module, which can then be collected.
        state->DoString("package.loaded.bigmod = nil; BIG = require('bigmod')", "bench");
    }
    // Checks that the real module was loaded: f1(1, 2) builds a table of three entries, so it
    // returns 3 + 1 * 1 = 4.
    state->DoString("assert(BIG.f1(1, 2) == 4)", "bench");
}
BENCHMARK(BM_RequireThroughContainer)->Unit(benchmark::kMicrosecond);

void BM_InflateAndLoadBufferBaseline(benchmark::State& st) {
    Game game;
    const std::string path = (game.dir / "bigmod.lua.gz").string();
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::vector<unsigned char> packed, text;
    for (auto _ : st) {
        std::ifstream in(path, std::ios::binary);
        packed.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        z_stream z{};
        // 15 is the largest window size, and adding 16 tells zlib to expect a gzip header and
        // trailer instead of its own.
        inflateInit2(&z, 15 + 16);
        // Eight times the packed size is only a first guess: 1,000 packed bytes give 8,000 of
        // output room, and the loop doubles that to 16,000 if it fills up.
        text.resize(packed.size() * 8);
        z.next_in = packed.data();
        z.avail_in = static_cast<uInt>(packed.size());
        int rc = Z_OK;
        while (rc == Z_OK) {
            if (z.total_out == text.size()) text.resize(text.size() * 2);
            // Recomputed on each pass because the resize may have moved the buffer; total_out is
            // the count of bytes already written, so output continues where it stopped.
            z.next_out = text.data() + z.total_out;
            z.avail_out = static_cast<uInt>(text.size() - z.total_out);
            // Z_OK means there is more to do. Z_STREAM_END and any error code both end the loop,
            // and the check below tells them apart.
            rc = inflate(&z, Z_NO_FLUSH);
        }
        // Cuts off the unused room, so the Lua compiler sees exactly the inflated text.
        text.resize(z.total_out);
        inflateEnd(&z);
        // The order matters: the text is compiled only if the stream ended properly, and called
        // only if it compiled. The leading "=" in the chunk name makes Lua show the rest as it
        // stands in messages.
        if (rc != Z_STREAM_END ||
            luaL_loadbuffer(L, reinterpret_cast<const char*>(text.data()), text.size(), "=bigmod") != 0 ||
            lua_pcall(L, 0, 1, 0) != 0) {
            st.SkipWithError("baseline failed");
            break;
        }
        // Pops the module table into BIG, as the require benchmark does, which keeps the stack
        // level and releases the previous copy.
        lua_setglobal(L, "BIG");
    }
    lua_close(L);
}
BENCHMARK(BM_InflateAndLoadBufferBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
