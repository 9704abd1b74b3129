// The Lua server class in a started host: server:Send(cmd, tbl) from Lua while logging in (the
// request is converted and queued, not sent) beside a bare registered C function that takes the
// same arguments; one reply delivered to the server table's OnGameEvent (entry guard, traceback
// handler, the reply's text and object) beside a bare lua_pcall of the same function with five
// arguments.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "../HostStart.h"
#include "core/CoreLibrary.h"
#include "core/CoreModule.h"
#include "lua_host/HostAssets.h"
#include "lua_host/LuaConst.h"
#include "lua_host/LuaHostLibrary.h"
#include "lua_host/LuaManager.h"
#include "net/LuaServer.h"
#include "net/NetLibrary.h"
#include "platform/engine/Application.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/Stack.h"
#include "util/Encryption.h"

namespace {

namespace fs = std::filesystem;

class BenchServer : public vask::LuaServer {
public:
    using LuaServer::OnGameEvent;
    void DropQueue() { OnClearTask(); }
};

// A bare C function with the same arguments: checks them and reads nothing more.
int BareSend(lua_State* L) {
    if (lua_gettop(L) != 3 || !lua_isuserdata(L, 1) || !lua_isstring(L, 2) || !lua_istable(L, 3))
        return luaL_error(L, "bad arguments");
    return 0;
}

constexpr const char* kChunk = R"lua(
N = 0
T = {}
function T:OnGameEvent(tsn, ret, cmd, text, obj) N = N + ret end
function T:OnClearTask() end
DATA = {id = 1, name = "item", count = 3, price = 2.5, on = true, tags = {1, 2, 3}}
function SendOne() server:Send("buy", DATA) end
function BareOne() BareSend(server, "buy", DATA) end
)lua";

struct Fixture {
    fs::path dir = fs::temp_directory_path() / ("vask_bench_lua_server_" + std::to_string(::getpid()));
    torvex::Player player;
    luart::LuaState* state = nullptr;
    BenchServer* srv = nullptr;

    Fixture() {
        state = benchhost::Start(player, dir, &vask::NetLibrary::Register);
        auto go = torvex::SceneObject::Create("bench");
        srv = go->AddComponent<BenchServer>().Get();
        lua_State* L = state->L();
        luart::Push(L, static_cast<vask::LuaServer*>(srv));
        lua_setglobal(L, "server");
        lua_pushcfunction(L, BareSend);
        lua_setglobal(L, "BareSend");
        state->DoString(kChunk, "bench");
        state->DoString("server.luaTable = T", "bench");
        fs::remove_all(dir);  // the entry script has run
        // Started, not connected: requests queue.
        srv->Configure("127.0.0.1", 4000, "game", 0, false, false);
        srv->Startup();
    }
};

Fixture& F() {
    static Fixture* f = new Fixture();
    return *f;
}

// Calls the global function `name` once per iteration; the queue is emptied every 1,000.
void CallLoop(benchmark::State& st, const char* name, bool drain) {
    Fixture& f = F();
    lua_State* L = f.state->L();
    int n = 0;
    for (auto _ : st) {
        lua_getglobal(L, name);
        if (lua_pcall(L, 0, 0, 0) != 0) {
            st.SkipWithError(lua_tostring(L, -1));
            lua_settop(L, 0);
            break;
        }
        if (drain && ++n == 1000) {
            st.PauseTiming();
            f.srv->DropQueue();
            n = 0;
            st.ResumeTiming();
        }
    }
    f.srv->DropQueue();
}

void BM_LuaSendTable(benchmark::State& st) { CallLoop(st, "SendOne", true); }
BENCHMARK(BM_LuaSendTable);

void BM_BareCFunctionSameTable(benchmark::State& st) { CallLoop(st, "BareOne", false); }
BENCHMARK(BM_BareCFunctionSameTable);

void BM_ReplyToOnGameEvent(benchmark::State& st) {
    Fixture& f = F();
    auto reply = netclient::TypedObject::Create();
    reply->PutInt("tid", 3);
    reply->PutInt("ret", 1);
    reply->PutUtfString("dat", "{\"ok\":true}");
    for (auto _ : st) benchmark::DoNotOptimize(f.srv->OnGameEvent(3, 1, "buy", reply));
}
BENCHMARK(BM_ReplyToOnGameEvent);

void BM_BarePcallFiveArguments(benchmark::State& st) {
    Fixture& f = F();
    lua_State* L = f.state->L();
    auto reply = netclient::TypedObject::Create();
    lua_getglobal(L, "T");
    lua_getfield(L, -1, "OnGameEvent");
    const int table = lua_gettop(L) - 1, fn = lua_gettop(L);
    luart::Push(L, reply);
    const int obj = lua_gettop(L);
    for (auto _ : st) {
        lua_pushvalue(L, fn);
        lua_pushvalue(L, table);
        lua_pushinteger(L, 3);
        lua_pushinteger(L, 1);
        lua_pushliteral(L, "buy");
        lua_pushliteral(L, "{\"ok\":true}");
        lua_pushvalue(L, obj);
        if (lua_pcall(L, 6, 0, 0) != 0) st.SkipWithError("the call failed");
    }
    lua_settop(L, 0);
}
BENCHMARK(BM_BarePcallFiveArguments);

}  // namespace

// The host stays up to the end: the process leaves without running static destructors, which
// would tear the host down after the statics it uses.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(nullptr);
    std::_Exit(0);
}
