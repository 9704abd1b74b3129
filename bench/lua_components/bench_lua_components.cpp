// Calls by name on a LuaCmp's table (0, 1, 3 and 5 numbers, with and without a result) against
// a raw loop of lua_rawgeti + lua_getfield + lua_pcall on the same table, in the same state (bare
// and under the traceback handler), and
// the heap allocations per call, counted by this program's operator new. Load on creation of
// 1,000 containers copied from one template against 1,000 bare protected calls of the same load
// hook. The grafted lookups obj:GetCmp("Name") and obj:GetCmp(Type), obj:Child("a/b") and a
// localX read and write from Lua against bare registered C functions that do the same work.
// Decoding a 1 MiB serialized-field blob of mixed records against cjson.decode of the same
// records as JSON.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "../HostStart.h"
#include "core/CoreLibrary.h"
#include "core/CoreModule.h"
#include "lua_components/LuaCmp.h"
#include "lua_components/LuaComponentsLibrary.h"
#include "lua_components/LuaContainer.h"
#include "lua_components/LuaSrf.h"
#include "SrfWriter.h"
#include "lua_host/LuaManager.h"
#include "lua_host/HostAssets.h"
#include "lua_host/LuaConst.h"
#include "lua_host/LuaHostLibrary.h"
#include "platform/engine/Application.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/ScriptLoader.h"
#include "platform/lua/Stack.h"
#include "util/Encryption.h"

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

namespace fs = std::filesystem;

// A started host with the component layer registered, and a LuaCmp bound to a table T with F
// (no result) and G (returns one number).
struct Fixture {
    fs::path dir = fs::temp_directory_path() / ("vask_bench_lua_components_" + std::to_string(::getpid()));
    // The script loader's statics come first, so they outlive the object table, which still
    // closes the host's state at exit.
    bool loaderFirst = (luart::ScriptLoader::Current(), true);
    torvex::Player player;
    luart::LuaState* state = nullptr;
    vask::LuaCmp* cmp = nullptr;
    int tableRef = LUA_NOREF;

    Fixture() {
        state = benchhost::Start(player, dir, &vask::LuaComponentsLibrary::Register);
        auto go = torvex::SceneObject::Create("bench");
        cmp = go->AddComponent<vask::LuaCmp>().Get();
        lua_State* L = state->L();
        luart::PushObject(L, cmp);
        lua_setglobal(L, "cmp");
        state->DoString("T = { n = 0 }\n"
                        "function T:F(a, b, c, d, e) end\n"
                        "function T:G(a, b, c, d, e) return 1 end\n"
                        "cmp.luaTable = T",
                        "bench");
        tableRef = cmp->tableRef();
    }
    ~Fixture() { fs::remove_all(dir); }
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

// WithHandler: the same loop under the state's traceback handler, which every call of the
// product takes (an error must carry its traceback).
template <bool WithResult, bool WithHandler = false>
void RawLoop(benchmark::State& st) {
    lua_State* L = F().state->L();
    const int ref = F().tableRef;
    const int tracebackRef = F().state->Context()->Link()->TracebackRef();
    const int n = static_cast<int>(st.range(0));
    const long before = gAllocations.load();
    for (auto _ : st) {
        const int top = lua_gettop(L);
        if constexpr (WithHandler) lua_rawgeti(L, LUA_REGISTRYINDEX, tracebackRef);
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_getfield(L, -1, WithResult ? "G" : "F");
        lua_pushvalue(L, -2);
        for (int i = 1; i <= n; ++i) lua_pushnumber(L, i);
        if (lua_pcall(L, n + 1, WithResult ? 1 : 0, WithHandler ? top + 1 : 0) != 0)
            st.SkipWithError("call failed");
        if constexpr (WithResult) benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_settop(L, top);
    }
    Report(st, gAllocations.load() - before);
}

// ---- load on creation ----------------------------------------------------------------------

constexpr int kContainers = 1000;

// The load hook binds a fresh table, as a script class system would.
constexpr const char* kLoadHook =
    "LuaCmp.Init(nil, nil, function(c, name, text) c.luaTable = { name = name } end, nil)";

void BM_LoadOnCreation1000(benchmark::State& st) {
    Fixture& f = F();
    f.state->DoString(kLoadHook, "bench");
    auto tpl = torvex::SceneObject::CreateTemplate("box");
    tpl->AddComponent<vask::LuaContainer>()->mScriptName = "box";
    std::vector<torvex::Ref<torvex::SceneObject>> made;
    made.reserve(kContainers);
    vask::LuaContainer* probe = nullptr;
    for (auto _ : st) {
        for (int i = 0; i < kContainers; ++i) made.push_back(torvex::Instantiate(tpl.Get()));
        st.PauseTiming();
        probe = made.back()->GetComponent<vask::LuaContainer>().Get();
        if (!probe || probe->NoTable()) st.SkipWithError("a container was not loaded");
        for (auto& go : made) torvex::DestroyImmediate(go.Get());
        made.clear();
        torvex::ObjectTable::ReleaseDestroyed();
        st.ResumeTiming();
    }
    st.SetItemsProcessed(st.iterations() * kContainers);
}

void BM_LoadHookPCall1000(benchmark::State& st) {
    Fixture& f = F();
    f.state->DoString(kLoadHook, "bench");
    lua_State* L = f.state->L();
    auto go = torvex::SceneObject::Create("bare");
    auto* box = go->AddComponent<vask::LuaContainer>().Get();
    for (auto _ : st) {
        for (int i = 0; i < kContainers; ++i) {
            const int top = lua_gettop(L);
            lua_rawgeti(L, LUA_REGISTRYINDEX, f.state->onLuaCmpLoad);
            luart::PushObject(L, box, typeid(vask::LuaContainer));
            lua_pushliteral(L, "box");
            lua_pushnil(L);
            if (lua_pcall(L, 3, 0, 0) != 0) st.SkipWithError("the hook failed");
            lua_settop(L, top);
        }
    }
    st.SetItemsProcessed(st.iterations() * kContainers);
}

void BM_CallFunction(benchmark::State& st) { CallByName<false>(st); }
// The same call in a state without an entry guard: what the main-state gate adds.
void BM_CallFunctionUnguarded(benchmark::State& st) {
    const std::shared_ptr<luart::StateLink>& link = F().state->Context()->Link();
    luart::EntryGuard* guard = link->Guard();
    link->SetEntryGuard(nullptr);
    CallByName<false>(st);
    link->SetEntryGuard(guard);
}
void BM_CallFunctionResult(benchmark::State& st) { CallByName<true>(st); }
void BM_RawPCall(benchmark::State& st) { RawLoop<false>(st); }
void BM_RawPCallResult(benchmark::State& st) { RawLoop<true>(st); }
void BM_RawPCallWithHandler(benchmark::State& st) { RawLoop<false, true>(st); }
void BM_RawPCallWithHandlerResult(benchmark::State& st) { RawLoop<true, true>(st); }

// ---- grafted lookups against bare C functions ---------------------------------------------

constexpr int kLuaCalls = 1000;

// The bare counterparts: the same query with no argument rules, registered as plain C functions.
int BareGetCmpByName(lua_State* L) {
    auto* go = dynamic_cast<torvex::SceneObject*>(luart::ToObject(L, 1));
    luart::Push(L, go ? go->GetComponent(std::string_view(lua_tostring(L, 2))).Get() : nullptr);
    return 1;
}
int BareGetCmpByType(lua_State* L) {
    auto* go = dynamic_cast<torvex::SceneObject*>(luart::ToObject(L, 1));
    luart::Push(L, go ? go->GetComponent(vask::LuaCmp::StaticType()).Get() : nullptr);
    return 1;
}
int BareChild(lua_State* L) {
    auto* go = dynamic_cast<torvex::SceneObject*>(luart::ToObject(L, 1));
    luart::Push(L, go ? go->transform()->Find(lua_tostring(L, 2)) : nullptr);
    return 1;
}
int BareLocalXGet(lua_State* L) {
    auto* go = dynamic_cast<torvex::SceneObject*>(luart::ToObject(L, 1));
    lua_pushnumber(L, go ? go->transform()->localPosition().x : 0.0);
    return 1;
}
int BareLocalXSet(lua_State* L) {
    if (auto* go = dynamic_cast<torvex::SceneObject*>(luart::ToObject(L, 1))) {
        torvex::Vec3 p = go->transform()->localPosition();
        p.x = static_cast<float>(lua_tonumber(L, 2));
        go->transform()->SetLocalPosition(p);
    }
    return 0;
}

// One scene object "looked" with a LuaCmp and a child path a/b, the Lua loops over it and the
// bare functions.
void LookupScene() {
    static bool made = false;
    if (made) return;
    made = true;
    Fixture& f = F();
    lua_State* L = f.state->L();
    lua_register(L, "bare_getcmp_name", &BareGetCmpByName);
    lua_register(L, "bare_getcmp_type", &BareGetCmpByType);
    lua_register(L, "bare_child", &BareChild);
    lua_register(L, "bare_localx_get", &BareLocalXGet);
    lua_register(L, "bare_localx_set", &BareLocalXSet);
    f.state->DoString(
        "looked = SceneObject.New('looked'); looked:AddCmp('LuaCmp')\n"
        "looked:AddChild('a'):AddChild('b')\n"
        "CmpType = typeof('LuaCmp')\n"
        "loops = {\n"
        "  name = function(n) local o = looked for i = 1, n do o:GetCmp('LuaCmp') end end,\n"
        "  type = function(n) local o, T = looked, CmpType for i = 1, n do o:GetCmp(T) end end,\n"
        "  child = function(n) local o = looked for i = 1, n do o:Child('a/b') end end,\n"
        "  xget = function(n) local o = looked for i = 1, n do local x = o.localX end end,\n"
        "  xset = function(n) local o = looked for i = 1, n do o.localX = i end end,\n"
        "  bare_name = function(n) local o, f = looked, bare_getcmp_name for i = 1, n do f(o, 'LuaCmp') end end,\n"
        "  bare_type = function(n) local o, f, T = looked, bare_getcmp_type, CmpType for i = 1, n do f(o, T) end end,\n"
        "  bare_child = function(n) local o, f = looked, bare_child for i = 1, n do f(o, 'a/b') end end,\n"
        "  bare_xget = function(n) local o, f = looked, bare_localx_get for i = 1, n do local x = f(o) end end,\n"
        "  bare_xset = function(n) local o, f = looked, bare_localx_set for i = 1, n do f(o, i) end end,\n"
        "}\n",
        "bench");
}

// Runs loops[name](kLuaCalls) per iteration; reports per-call allocations.
void LuaLoop(benchmark::State& st, const char* name) {
    LookupScene();
    lua_State* L = F().state->L();
    const long before = gAllocations.load();
    for (auto _ : st) {
        const int top = lua_gettop(L);
        lua_getglobal(L, "loops");
        lua_getfield(L, -1, name);
        lua_pushinteger(L, kLuaCalls);
        if (lua_pcall(L, 1, 0, 0) != 0) st.SkipWithError(lua_tostring(L, -1));
        lua_settop(L, top);
    }
    st.SetItemsProcessed(st.iterations() * kLuaCalls);
    st.counters["allocs_per_call"] = benchmark::Counter(static_cast<double>(gAllocations.load() - before) /
                                                        static_cast<double>(st.iterations() * kLuaCalls));
}

void BM_GetCmpByName(benchmark::State& st) { LuaLoop(st, "name"); }
void BM_GetCmpByType(benchmark::State& st) { LuaLoop(st, "type"); }
void BM_ChildPath(benchmark::State& st) { LuaLoop(st, "child"); }
void BM_LocalXRead(benchmark::State& st) { LuaLoop(st, "xget"); }
void BM_LocalXWrite(benchmark::State& st) { LuaLoop(st, "xset"); }
void BM_BareGetCmpByName(benchmark::State& st) { LuaLoop(st, "bare_name"); }
void BM_BareGetCmpByType(benchmark::State& st) { LuaLoop(st, "bare_type"); }
void BM_BareChildPath(benchmark::State& st) { LuaLoop(st, "bare_child"); }
void BM_BareLocalXRead(benchmark::State& st) { LuaLoop(st, "bare_xget"); }
void BM_BareLocalXWrite(benchmark::State& st) { LuaLoop(st, "bare_xset"); }

// ---- serialized fields against JSON -------------------------------------------------------

// Record i: { id = i, name = "item i", pos = vec3, tags = [:number 1 2 3], on = colour }; the
// JSON form writes the vector and the colour as arrays.
struct SrfData {
    std::vector<uint8_t> blob;
    std::string json;
    int records = 0;
};

const SrfData& MixedRecords() {
    static SrfData d = [] {
        SrfData r;
        constexpr size_t kTarget = 1 << 20;
        constexpr int kPerList = 255;
        // Measure one list of records, then write as many lists as reach 1 MiB.
        auto writeList = [](vask::srfenc::Writer& w, int first) {
            w.List(kPerList);
            for (int i = first; i < first + kPerList; ++i) {
                const std::string name = "item " + std::to_string(i);
                w.Map(5)
                    .Number(static_cast<float>(i)).Key("id")
                    .Text(name).Key("name")
                    .Vec3(1.5f, static_cast<float>(i), -2.0f).Key("pos")
                    .ListOf(3, 3).Key("tags").Number(1, false).Number(2, false).Number(3, false)
                    .Color(255, 128, 0, 255).Key("on");
            }
        };
        vask::srfenc::Writer probe;
        writeList(probe, 0);
        const int lists = static_cast<int>(kTarget / probe.bytes().size()) + 1;
        vask::srfenc::Writer w;
        w.List(static_cast<uint8_t>(lists));
        for (int l = 0; l < lists; ++l) writeList(w, l * kPerList);
        r.blob = w.bytes();
        r.records = lists * kPerList;
        r.json = "[";
        for (int l = 0; l < lists; ++l) {
            r.json += l ? ",[" : "[";
            for (int i = l * kPerList; i < (l + 1) * kPerList; ++i) {
                if (i > l * kPerList) r.json += ",";
                r.json += "{\"id\":" + std::to_string(i) + ",\"name\":\"item " + std::to_string(i) +
                          "\",\"pos\":[1.5," + std::to_string(i) + ",-2],\"tags\":[1,2,3],\"on\":[1,0.5,0,1]}";
            }
            r.json += "]";
        }
        r.json += "]";
        return r;
    }();
    return d;
}

void BM_SrfDecode1MiB(benchmark::State& st) {
    Fixture& f = F();
    const SrfData& d = MixedRecords();
    auto go = torvex::SceneObject::Create("srf");
    vask::LuaSrf* srf = go->AddComponent<vask::LuaSrf>().Get();
    srf->mSrlzData = d.blob;
    lua_State* L = f.state->L();
    for (auto _ : st) {
        const int top = lua_gettop(L);
        luart::PushObject(L, srf);
        if (srf->Decode(L) != 1 || !lua_istable(L, -1)) st.SkipWithError("the blob did not decode");
        lua_settop(L, top);
        st.PauseTiming();
        lua_gc(L, LUA_GCCOLLECT, 0);
        st.ResumeTiming();
    }
    st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(d.blob.size()));
    st.counters["records"] = d.records;
}

void BM_CjsonDecode1MiB(benchmark::State& st) {
    Fixture& f = F();
    const SrfData& d = MixedRecords();
    lua_State* L = f.state->L();
    f.state->DoString("json_decode = require('cjson').decode", "bench");
    for (auto _ : st) {
        const int top = lua_gettop(L);
        lua_getglobal(L, "json_decode");
        lua_pushlstring(L, d.json.data(), d.json.size());
        if (lua_pcall(L, 1, 1, 0) != 0 || !lua_istable(L, -1)) st.SkipWithError("the JSON did not decode");
        lua_settop(L, top);
        st.PauseTiming();
        lua_gc(L, LUA_GCCOLLECT, 0);
        st.ResumeTiming();
    }
    // Throughput over the blob's bytes, so both rows count the same records per byte.
    st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(d.blob.size()));
    st.counters["json_bytes"] = static_cast<double>(d.json.size());
}

}  // namespace

BENCHMARK(BM_CallFunction)->Arg(0)->Arg(1)->Arg(3)->Arg(5);
BENCHMARK(BM_CallFunctionUnguarded)->Arg(0)->Arg(5);
BENCHMARK(BM_RawPCall)->Arg(0)->Arg(1)->Arg(3)->Arg(5);
BENCHMARK(BM_CallFunctionResult)->Arg(0)->Arg(1)->Arg(3)->Arg(5);
BENCHMARK(BM_RawPCallResult)->Arg(0)->Arg(1)->Arg(3)->Arg(5);
BENCHMARK(BM_RawPCallWithHandler)->Arg(0)->Arg(1)->Arg(3)->Arg(5);
BENCHMARK(BM_RawPCallWithHandlerResult)->Arg(0)->Arg(1)->Arg(3)->Arg(5);

BENCHMARK(BM_LoadOnCreation1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadHookPCall1000)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_GetCmpByName);
BENCHMARK(BM_BareGetCmpByName);
BENCHMARK(BM_GetCmpByType);
BENCHMARK(BM_BareGetCmpByType);
BENCHMARK(BM_ChildPath);
BENCHMARK(BM_BareChildPath);
BENCHMARK(BM_LocalXRead);
BENCHMARK(BM_BareLocalXRead);
BENCHMARK(BM_LocalXWrite);
BENCHMARK(BM_BareLocalXWrite);

BENCHMARK(BM_SrfDecode1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CjsonDecode1MiB)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
