// The serialized-field decoder over hostile blobs. The first byte picks the format version
// (0, 1 or 2) and whether a table of the caller's is passed; the rest is the blob. Each decode
// returns one value or none and leaves the stack at the holder plus its result.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "lua_components/LuaSrf.h"
#include "lua_host/LuaValueTypeExtend.h"
#include "platform/engine/Log.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/lua/Log.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/Stack.h"

namespace {

struct Setup {
    lua_State* L = nullptr;
    vask::LuaSrf* srf = nullptr;
    torvex::Ref<torvex::Object> target;
};

Setup& State() {
    static Setup s = [] {
        Setup r;
        torvex::EngineLog::SetEcho(false);
        new torvex::Player();
        luart::SetLogSink([](luart::LogLevel, const std::string&) {});
        auto* state = new luart::LuaState();
        state->Start();
        vask::LuaValueTypeExtend::Register(*state);
        state->BeginModule(nullptr);
        vask::BindSrfValues(*state);
        state->EndModule();
        auto holder = torvex::SceneObject::Create("holder");
        r.srf = holder->AddComponent<vask::LuaSrf>().Get();
        r.srf->mObjs = {torvex::Ref<torvex::Object>(holder.Get())};
        r.L = state->L();
        return r;
    }();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    Setup& s = State();
    lua_State* L = s.L;
    s.srf->mVer = static_cast<std::uint8_t>(data[0] % 3);
    s.srf->mSrlzData.assign(data + 1, data + size);
    lua_settop(L, 0);
    lua_pushnil(L);  // the holder's place
    const bool table = (data[0] & 4) != 0;
    if (table) lua_newtable(L);
    const int results = s.srf->Decode(L);
    const int expected = (table ? 2 : 1) + results;
    if (lua_gettop(L) != expected || results > 1 || (results == 0 && size > 1)) std::abort();
    lua_settop(L, 0);
    static int runs = 0;
    if (++runs % 256 == 0) lua_gc(L, LUA_GCCOLLECT, 0);
    torvex::EngineLog::DrainToMainThread();
    return 0;
}
