// The Lua text decoders over hostile bytes, called as scripts call them: CS.UnCompress,
// CS.UnCompressText and CS.DecryptText (raw bytes and Base64 text), and the STR decoders.
// The first byte picks the function, the second the container stride; the rest is the
// argument. Each call returns or raises a Lua error, never more.

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "lua_host/LuaStr.h"
#include "lua_host/LuaUtil.h"
#include "platform/engine/Log.h"
#include "platform/engine/Player.h"
#include "platform/lua/Log.h"
#include "platform/lua/LuaState.h"

namespace {

struct Decoder {
    const char* module;
    const char* name;
    bool stride;  // passes the stride as the second argument
    bool base64;  // passes true as the last argument: the text is Base64
};

constexpr Decoder kDecoders[] = {
    {"CS", "UnCompress", true, false},     {"CS", "UnCompress", true, true},
    {"CS", "UnCompressText", true, false}, {"CS", "UnCompressText", true, true},
    {"CS", "DecryptText", false, false},   {"CS", "DecryptText", false, true},
    {"CS", "Decrypt", false, false},       {"STR", "ByteToUTF8", false, false},
    {"STR", "Base64ToByte", false, false}, {"STR", "Base64ToJson", false, false},
    {"STR", "ParseUnicode", false, false}, {"STR", "TrimBOM", false, false},
    {"STR", "UTF8ByteCount", false, false}, {"STR", "Len", false, false},
};

lua_State* State() {
    static lua_State* L = [] {
        torvex::EngineLog::SetEcho(false);
        new torvex::Player();
        luart::SetLogSink([](luart::LogLevel, const std::string&) {});
        auto* state = new luart::LuaState();
        state->Start();
        state->BeginModule(nullptr);
        vask::LuaUtil::Register(*state);
        vask::LuaStr::Register(*state);
        state->EndModule();
        return state->L();
    }();
    return L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    lua_State* L = State();
    const Decoder& d = kDecoders[data[0] % std::size(kDecoders)];
    lua_getglobal(L, d.module);
    lua_getfield(L, -1, d.name);
    lua_pushlstring(L, reinterpret_cast<const char*>(data + 2), size - 2);
    int args = 1;
    if (d.stride) {
        lua_pushinteger(L, data[1] % 24);
        ++args;
    }
    if (d.base64) {
        lua_pushboolean(L, 1);
        ++args;
    }
    (void)lua_pcall(L, args, LUA_MULTRET, 0);
    lua_settop(L, 0);
    static int runs = 0;
    if (++runs % 256 == 0) lua_gc(L, LUA_GCCOLLECT, 0);
    torvex::EngineLog::DrainToMainThread();
    return 0;
}
