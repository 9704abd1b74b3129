// STR's UTF-8 counts over 1 MiB of mixed text beside a plain decoding loop, and the Rect value
// type's push and read beside pushing and reading four numbers, in the same run.

#include <benchmark/benchmark.h>

#include <string>

#include "lua_host/LuaStr.h"
#include "lua_host/LuaValueTypeExtend.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/ValueTypes.h"

namespace {

// ASCII, two-byte, three-byte (CJK) and four-byte (emoji) characters, 1 MiB in all.
std::string MixedText() {
    const std::string piece = "Hello, w\xC3\xB6rld \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 abc ";
    std::string text;
    while (text.size() + piece.size() <= (1u << 20)) text += piece;
    return text;
}

struct Fixture {
    Fixture() : text(MixedText()) {
        state.Start();
        L = state.L();
        state.BeginModule(nullptr);
        vask::LuaStr::Register(state);
        state.EndModule();
        vask::LuaValueTypeExtend::Register(state);
        lua_pushlstring(L, text.data(), text.size());
        textRef = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_getglobal(L, "STR");
        lua_getfield(L, -1, "UTF8ByteCount");
        countRef = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_getfield(L, -1, "Len");
        lenRef = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_pop(L, 1);
    }
    std::string text;
    luart::LuaState state;
    lua_State* L = nullptr;
    int textRef = LUA_NOREF, countRef = LUA_NOREF, lenRef = LUA_NOREF;
};

Fixture& F() {
    static Fixture f;
    return f;
}

// Calls an STR function with the text (and a start of 1, so the count walks the range).
double CallStr(int fnRef, bool withStart) {
    lua_State* L = F().L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, fnRef);
    lua_rawgeti(L, LUA_REGISTRYINDEX, F().textRef);
    if (withStart) lua_pushnumber(L, 1);
    lua_call(L, withStart ? 2 : 1, 1);
    double n = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return n;
}

void BM_StrUtf8ByteCountFromLua(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(CallStr(F().countRef, true));
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations()) * static_cast<int64_t>(F().text.size()));
}
BENCHMARK(BM_StrUtf8ByteCountFromLua);

void BM_StrLenFromLua(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(CallStr(F().lenRef, false));
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations()) * static_cast<int64_t>(F().text.size()));
}
BENCHMARK(BM_StrLenFromLua);

// Baseline: a plain loop that decodes each character and adds its UTF-16 units and bytes.
void BM_PlainUtf8Loop(benchmark::State& s) {
    const std::string& text = F().text;
    for (auto _ : s) {
        size_t units = 0, bytes = 0;
        for (size_t i = 0; i < text.size();) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            units += len == 4 ? 2 : 1;
            bytes += len;
            i += len;
        }
        benchmark::DoNotOptimize(units);
        benchmark::DoNotOptimize(bytes);
    }
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PlainUtf8Loop);

void BM_RectPushAndRead(benchmark::State& s) {
    lua_State* L = F().L;
    const torvex::Rect r(1, 2, 3, 4);
    for (auto _ : s) {
        luart::Push(L, r);
        torvex::Rect back = luart::ReadValue<torvex::Rect>(L, -1);
        lua_pop(L, 1);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_RectPushAndRead);

// Baseline: the four numbers pushed and read back with the raw API.
void BM_FourNumbersPushAndRead(benchmark::State& s) {
    lua_State* L = F().L;
    const torvex::Rect r(1, 2, 3, 4);
    for (auto _ : s) {
        lua_pushnumber(L, r.x);
        lua_pushnumber(L, r.y);
        lua_pushnumber(L, r.width);
        lua_pushnumber(L, r.height);
        torvex::Rect back(static_cast<float>(lua_tonumber(L, -4)), static_cast<float>(lua_tonumber(L, -3)),
                          static_cast<float>(lua_tonumber(L, -2)), static_cast<float>(lua_tonumber(L, -1)));
        lua_pop(L, 4);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_FourNumbersPushAndRead);

// Like-for-like baseline: the same Rect table (four fields and the Rect class as its metatable)
// made and read back with the raw API.
void BM_RectTablePushAndReadRawBaseline(benchmark::State& s) {
    lua_State* L = F().L;
    const torvex::Rect r(1, 2, 3, 4);
    lua_getglobal(L, "Rect");
    const int cls = luaL_ref(L, LUA_REGISTRYINDEX);
    static const char* const kFields[4] = {"x", "y", "width", "height"};
    for (auto _ : s) {
        const float in[4] = {r.x, r.y, r.width, r.height};
        lua_createtable(L, 0, 4);
        for (int i = 0; i < 4; ++i) {
            lua_pushnumber(L, in[i]);
            lua_setfield(L, -2, kFields[i]);
        }
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls);
        lua_setmetatable(L, -2);
        float f[4];
        for (int i = 0; i < 4; ++i) {
            lua_getfield(L, -1 - i, kFields[i]);
            f[i] = static_cast<float>(lua_tonumber(L, -1));
        }
        lua_pop(L, 5);
        torvex::Rect back(f[0], f[1], f[2], f[3]);
        benchmark::DoNotOptimize(back);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, cls);
}
BENCHMARK(BM_RectTablePushAndReadRawBaseline);

}  // namespace

BENCHMARK_MAIN();
