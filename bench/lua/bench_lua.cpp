// Hot paths of the Lua runtime, each beside its raw Lua C API baseline in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/lua/Binder.h"
#include "platform/lua/Guard.h"
#include "platform/lua/LuaState.h"

namespace {

// Measures crossings between Lua and native code in one shared state, which F() builds on first
// use. For calls from Lua, RunLoop enters a script function once per iteration and that function
// repeats the operation 1,000 times, so the entry cost is spread thin. For calls into Lua and for
// pushes, an iteration is a single operation, with lookups done beforehand and kept as registry
// refs unless the lookup itself is being measured. Compare rates within the first group and time
// per iteration within the second.
constexpr int kCallsPerRun = 1000;

class EngineThing : public corelib::Object {
public:
    // Mover does not override this, so only the push benchmarks work with an object that answers
    // true here.
    bool IsEngineObject() const noexcept override { return true; }
};

// The same body: add one to the argument.
int BareAddOne(lua_State* L) {
    // lua_tonumber does no checking: an argument that is not a number counts as 0, so the result
    // would be 1.
    lua_pushnumber(L, lua_tonumber(L, 1) + 1);
    return 1;
}
int AddOneBody(lua_State* L) {
    lua_pushnumber(L, luart::CheckNumber(L, 1) + 1);
    return 1;
}
// The body is kept apart so that Guarded can wrap it; the gap to BareAddOne is the guard plus the
// argument check.
int RegisteredAddOne(lua_State* L) { return luart::Guarded(L, AddOneBody); }

// A method with three number arguments and a variable, bound by the binder and by hand.
class Mover : public corelib::Object {
public:
    // The sum carries over between runs because all benchmarks share one Mover. One run of 1,000
    // calls with (i, i, i) adds 3 * 500,500 = 1,501,500.
    void Move(double a, double b, double c) { x_ += a + b + c; }
    double x() const { return x_; }
    void SetX(double v) { x_ = v; }

private:
    double x_ = 0;
};
int HandMoveBody(lua_State* L) {
    // The colon call o:HandMove(i, i, i) passes the object first, so the count is 4 and the
    // numbers sit at indices 2 to 4.
    luart::CheckArgsCount(L, 4);
    Mover& self = luart::CheckSelf<Mover>(L, "HandMove");
    self.Move(luart::CheckNumber(L, 2), luart::CheckNumber(L, 3), luart::CheckNumber(L, 4));
    return 0;
}
int HandGetXBody(lua_State* L) {
    lua_pushnumber(L, luart::CheckSelf<Mover>(L, "handX").x());
    return 1;
}
int HandSetXBody(lua_State* L) {
    Mover& self = luart::CheckSelf<Mover>(L, "handX");
    // A setter receives the object at index 1 and the assigned value at index 2.
    self.SetX(luart::CheckNumber(L, 2));
    return 0;
}
int HandMove(lua_State* L) { return luart::Guarded(L, HandMoveBody); }
int HandGetX(lua_State* L) { return luart::Guarded(L, HandGetXBody); }
int HandSetX(lua_State* L) { return luart::Guarded(L, HandSetXBody); }

struct Fixture {
    Fixture() {
        state.Start();
        L = state.L();
        lua_register(L, "BareAddOne", BareAddOne);
        // BeginModule and EndModule must balance. The first EndModule closes Native, so Mover is
        // bound in the outer module, and the last one closes that.
        state.BeginModule(nullptr);
        state.BeginModule("Native");
        state.RegFunction("AddOne", RegisteredAddOne);
        state.EndModule();
        luart::Class<"Mover", Mover>(state)
            .Method<"Move", &Mover::Move>()
            .Var<"x", &Mover::x, &Mover::SetX>()
            .Raw("HandMove", HandMove)
            .RawVar("handX", HandGetX, HandSetX)
            .End();
        state.EndModule();
        luart::Push(L, mover);
        lua_setglobal(L, "mover");
        // The loops copy the object or function into a local first, so the global lookup happens
        // once per run and not once per call. Each hand-written loop has the same shape as its
        // bound partner, leaving the member access as the only difference.
        state.DoString(R"(
            function LoopHandMove(n) local o = mover; for i = 1, n do o:HandMove(i, i, i) end end
            function LoopBoundMove(n) local o = mover; for i = 1, n do o:Move(i, i, i) end end
            function LoopHandRead(n) local o, s = mover, 0; for i = 1, n do s = s + o.handX end end
            function LoopBoundRead(n) local o, s = mover, 0; for i = 1, n do s = s + o.x end end
            function LoopHandWrite(n) local o = mover; for i = 1, n do o.handX = i end end
            function LoopBoundWrite(n) local o = mover; for i = 1, n do o.x = i end end
            function LoopBare(n) local f = BareAddOne; for i = 1, n do f(i) end end
            function LoopRegistered(n) local f = Native.AddOne; for i = 1, n do f(i) end end
            Game = { Target = function(x) return x end }
            function Target(x) return x end)",
                       "bench");
    }
    ~Fixture() {
        // Runs before the members are destroyed, so the state is shut down while the fixture still
        // holds its own reference to mover.
        state.Dispose();
    }
    luart::LuaState state;
    lua_State* L = nullptr;
    std::shared_ptr<Mover> mover = std::make_shared<Mover>();
};

Fixture& F() {
    // Built by the first caller and destroyed at program exit; globals and object state therefore
    // persist from one benchmark to the next.
    static Fixture f;
    return f;
}

void RunLoop(benchmark::State& st, const char* loop) {
    lua_State* L = F().L;
    for (auto _ : st) {
        lua_getglobal(L, loop);
        lua_pushinteger(L, kCallsPerRun);
        // This call is unprotected, so an error raised inside the loop is not caught here.
        lua_call(L, 1, 0);
    }
    st.SetItemsProcessed(st.iterations() * kCallsPerRun);
}

// Lua -> native: a bare lua_CFunction against a registered function (guarded, checked).
void BM_LuaToNative_BareCFunction(benchmark::State& st) { RunLoop(st, "LoopBare"); }
void BM_LuaToNative_Registered(benchmark::State& st) { RunLoop(st, "LoopRegistered"); }

// Bound members against the same members written by hand.
void BM_Method3Numbers_Hand(benchmark::State& st) { RunLoop(st, "LoopHandMove"); }
void BM_Method3Numbers_Binder(benchmark::State& st) { RunLoop(st, "LoopBoundMove"); }
void BM_VarRead_Hand(benchmark::State& st) { RunLoop(st, "LoopHandRead"); }
void BM_VarRead_Binder(benchmark::State& st) { RunLoop(st, "LoopBoundRead"); }
void BM_VarWrite_Hand(benchmark::State& st) { RunLoop(st, "LoopHandWrite"); }
void BM_VarWrite_Binder(benchmark::State& st) { RunLoop(st, "LoopBoundWrite"); }

// Native -> Lua: a bare lua_pcall of a function held by a registry ref.
void BM_NativeToLua_BarePCall(benchmark::State& st) {
    lua_State* L = F().L;
    lua_getglobal(L, "Target");
    // luaL_ref pops the function, leaving the stack as it was. The ref keeps the function
    // reachable until luaL_unref after the loop.
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : st) {
        int top = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushnumber(L, 1);
        if (lua_pcall(L, 1, LUA_MULTRET, 0) != 0) st.SkipWithError("pcall failed");
        // LUA_MULTRET leaves however many results the function returned, so the stack is cut back
        // to the saved height instead of popping a fixed count.
        lua_settop(L, top);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

// The same with the traceback handler pushed, as every runtime call does.
void BM_NativeToLua_BarePCallWithHandler(benchmark::State& st) {
    lua_State* L = F().L;
    lua_pushcfunction(L, luart::Traceback);
    int handlerRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getglobal(L, "Target");
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : st) {
        int top = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, handlerRef);
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushnumber(L, 1);
        // The handler was pushed first and so sits at top + 1. With top 0 the stack is handler 1,
        // function 2, argument 3. The call leaves the handler in place, and lua_settop removes it
        // with the results.
        if (lua_pcall(L, 1, LUA_MULTRET, top + 1) != 0) st.SkipWithError("pcall failed");
        lua_settop(L, top);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
    luaL_unref(L, LUA_REGISTRYINDEX, handlerRef);
}

void BM_NativeToLua_FunctionHandle(benchmark::State& st) {
    auto fn = F().state.GetFunction("Target");
    for (auto _ : st) {
        // The steps must keep this order: open the call, push the arguments, run it, close it. The
        // handle is fetched once before the loop, so no name lookup is timed.
        fn->BeginPCall();
        fn->Push(1.0);
        fn->PCall();
        fn->EndPCall();
    }
    fn->Dispose();
}

// The by-name call's like-for-like baseline: the raw lookup of "Game.Target" at every call, the
// handler and the pcall.
void BM_NativeToLua_RawLookupPCallBaseline(benchmark::State& st) {
    lua_State* L = F().L;
    lua_pushcfunction(L, luart::Traceback);
    int handlerRef = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : st) {
        int top = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, handlerRef);
        lua_getglobal(L, "Game");
        lua_getfield(L, -1, "Target");
        // Drops the Game table from under the function, so the function lies directly above the
        // handler and the argument follows it, as lua_pcall expects.
        lua_remove(L, -2);
        lua_pushnumber(L, 1);
        if (lua_pcall(L, 1, LUA_MULTRET, top + 1) != 0) st.SkipWithError("pcall failed");
        lua_settop(L, top);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, handlerRef);
}

void BM_NativeToLua_ByDottedName(benchmark::State& st) {
    // The dotted name is passed on every iteration and Target's return value is not used.
    for (auto _ : st) F().state.CallByName("Game.Target", 1.0);
}

// Pushing an engine object whose userdata is already cached, against fetching that userdata
// from the registry by its ref.
void BM_PushCached_RawRegistryFetch(benchmark::State& st) {
    lua_State* L = F().L;
    auto obj = std::make_shared<EngineThing>();
    luart::Push(L, obj);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : st) {
        // Only the registry read and the pop are timed; the object was pushed once, before the
        // loop.
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pop(L, 1);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

void BM_PushCached_EngineObject(benchmark::State& st) {
    lua_State* L = F().L;
    auto obj = std::make_shared<EngineThing>();
    luart::Push(L, obj);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);  // keeps the userdata alive, so it stays cached
    for (auto _ : st) {
        // Pushes through the plain pointer, while the first push used the shared_ptr; obj stays in
        // scope, so the pointer remains valid throughout the loop.
        luart::Push(L, obj.get());
        lua_pop(L, 1);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

// Repetitions and their statistics come from the command line (`make bench` asks for them).
#define LUART_BENCH(fn) BENCHMARK(fn)
LUART_BENCH(BM_LuaToNative_BareCFunction);
LUART_BENCH(BM_LuaToNative_Registered);
LUART_BENCH(BM_Method3Numbers_Hand);
LUART_BENCH(BM_Method3Numbers_Binder);
LUART_BENCH(BM_VarRead_Hand);
LUART_BENCH(BM_VarRead_Binder);
LUART_BENCH(BM_VarWrite_Hand);
LUART_BENCH(BM_VarWrite_Binder);
LUART_BENCH(BM_NativeToLua_BarePCall);
LUART_BENCH(BM_NativeToLua_BarePCallWithHandler);
LUART_BENCH(BM_NativeToLua_FunctionHandle);
LUART_BENCH(BM_NativeToLua_RawLookupPCallBaseline);
LUART_BENCH(BM_NativeToLua_ByDottedName);
LUART_BENCH(BM_PushCached_RawRegistryFetch);
LUART_BENCH(BM_PushCached_EngineObject);

}  // namespace

BENCHMARK_MAIN();
