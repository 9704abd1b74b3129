#pragma once
// One-shot web fetches for Lua: request factories and result readers added to the web request's
// Lua class while it is open (the class-open hook "LuaWebExtend.Register").

struct lua_State;

namespace luart {
class LuaState;
}

namespace vask {

class LuaWebExtend {
public:
    // Adds "Download", "GetAssetBundle", "GetTexture", "GetAudioClip", "getTexture" and the
    // read-only variables "progress", "bytesDownloaded", "bytes", "text", "texture",
    // "assetBundle", "audioClip", "errNotFound", "errBadLen", "errRes" to the open class.
    static void Register(luart::LuaState& state);

    // The three failure flags as Lua functions of (request): false for a value that is no request.
    static int ErrNotFound(lua_State* L);
    static int ErrBadLen(lua_State* L);
    static int ErrRes(lua_State* L);
};

}  // namespace vask
