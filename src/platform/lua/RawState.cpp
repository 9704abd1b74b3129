/*
 * Creates, equips and closes a Lua state and runs chunks in it. Each open state is listed in a
 * process-wide map, which FromL uses to get from a handle to its owner. OpenLibs loads the
 * standard libraries and then replaces the functions that read files with ones that take their
 * bytes from ScriptLoader. DoString and DoFile both end in RunChunk, which reports load and run
 * failures as exceptions. The functions given to Lua pass a body that may throw to Guarded.
 */
#include "platform/lua/RawState.h"

#include <mutex>
#include <unordered_map>

#include "platform/corelib/Exceptions.h"
#include "platform/lua/Guard.h"
#include "platform/lua/Log.h"
#include "platform/lua/LuaException.h"
#include "platform/lua/ScriptLoader.h"
#include "platform/lua/Stack.h"

namespace luart {

namespace {

std::mutex& OpenMutex() {
    static std::mutex m;
    return m;
}

// Callers hold OpenMutex for as long as they use the map or an iterator into it.
std::unordered_map<lua_State*, RawState*>& OpenStates() {
    static std::unordered_map<lua_State*, RawState*> map;
    return map;
}

std::string MissingFileMessage(const std::string& name, const ScriptLoader& loader) {
    return "cannot open " + name + ": No such file or directory" + loader.SearchedPaths(name);
}

// Pushes the loaded chunk of `fileName` through the loader; false with a message pushed when
// it is missing or does not compile.
bool LoadThroughLoader(lua_State* L, const std::string& fileName) {
    auto loader = ScriptLoader::Instance();
    auto bytes = loader->ReadFile(fileName);
    if (!bytes) {
        std::string msg = MissingFileMessage(fileName, *loader);
        lua_pushlstring(L, msg.data(), msg.size());
        return false;
    }
    // The leading "@" marks the name as a file name, so Lua reports "ui/menu:3:" and not a quoted
    // piece of the source.
    std::string chunk = "@" + fileName;
    return luaL_loadbuffer(L, reinterpret_cast<const char*>(bytes->data()), bytes->size(), chunk.c_str()) == 0;
}

// package.loaders entry: require(name) with dots turned into slashes.
int SearcherBody(lua_State* L) {
    std::string name = ScriptLoader::ModuleFileName(luaL_checkstring(L, 1));
    auto loader = ScriptLoader::Instance();
    auto bytes = loader->ReadFile(name);
    if (!bytes) {
        // A searcher that finds nothing returns text, not an error: require goes on to the next
        // searcher and adds the text to its final message.
        std::string msg = loader->SearchedPaths(name);
        lua_pushlstring(L, msg.data(), msg.size());
        return 1;
    }
    std::string chunk = "@" + name;
    if (luaL_loadbuffer(L, reinterpret_cast<const char*>(bytes->data()), bytes->size(), chunk.c_str()) != 0) {
        // A module that exists but does not compile ends the search, so the syntax error is not
        // hidden behind "module not found".
        throw LuaException(std::string("error loading module '") + lua_tostring(L, 1) + "':\n" + lua_tostring(L, -1));
    }
    return 1;
}
int Searcher(lua_State* L) { return Guarded(L, SearcherBody); }

int PrintBody(lua_State* L) {
    int n = lua_gettop(L);
    std::string line;
    // Read from the globals on every call, so a script that replaces tostring changes print too.
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; ++i) {
        // lua_call consumes the function, so a copy is called and the original stays on top for
        // the next argument.
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        if (i > 1) line += '\t';
        // The explicit length keeps embedded zeros. A tostring result that is neither string nor
        // number adds nothing after its tab.
        if (s) line.append(s, len);
        lua_pop(L, 1);
    }
    Log(LogLevel::Info, line);
    return 0;
}
int Print(lua_State* L) { return Guarded(L, PrintBody); }

int LoadFileBody(lua_State* L) {
    std::string name = luaL_checkstring(L, 1);
    if (LoadThroughLoader(L, name)) return 1;
    lua_pushnil(L);
    // Puts nil below the message, giving the usual pair of nil and error text.
    lua_insert(L, -2);
    return 2;
}
int LoadFile(lua_State* L) { return Guarded(L, LoadFileBody); }

int DoFileChunkBody(lua_State* L) {
    std::string name = luaL_checkstring(L, 1);
    if (!LoadThroughLoader(L, name)) throw LuaException(lua_tostring(L, -1));
    return 1;  // the chunk, called by the outer frame
}
// dofile(name): errors of the chunk propagate to the caller.
int DoFileFn(lua_State* L) {
    Guarded(L, DoFileChunkBody);
    // The chunk is on top here, so base counts what lies below it. With the name and the chunk,
    // base is 1; three results make the top 4, and 3 is returned.
    int base = lua_gettop(L) - 1;
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - base;
}

// The root class every native object falls back on.
void OpenObjectClass(lua_State* L, StateContext& ctx) {
    lua_newtable(L);
    ClassInfo* root = ctx.CreateClass(L, "Object", typeid(corelib::Object), nullptr, false);
    ctx.SetRootClass(root);
}

}  // namespace

RawState::RawState() : RawState(false) {}

RawState::RawState(bool deferRelease) {
    L_ = luaL_newstate();
    if (!L_) throw corelib::InvalidOperationException("cannot create a Lua state");
    ctx_ = std::make_unique<StateContext>(L_, this, deferRelease);
    std::lock_guard lock(OpenMutex());
    OpenStates()[L_] = this;
}

// Calls CloseNative directly because a virtual call in a destructor would not reach a derived
// Close.
RawState::~RawState() { CloseNative(); }

void RawState::Close() { CloseNative(); }

void RawState::CloseNative() {
    lua_State* L = L_;
    if (!L) return;
    // Cleared first, so a nested or repeated close returns early and IsOpen is already false while
    // finalisers run.
    L_ = nullptr;
    {
        std::lock_guard lock(OpenMutex());
        // Must precede lua_close: once the handle is freed, a new state may get the same address,
        // and a late erase would remove its entry.
        OpenStates().erase(L);
    }
    ctx_->Detach();
    lua_close(L);
    // Dropped last because lua_close runs the remaining finalisers, which may still use the
    // context.
    ctx_.reset();
}

RawState* RawState::FromL(lua_State* L) {
    if (!L) return nullptr;
    {
        std::lock_guard lock(OpenMutex());
        auto it = OpenStates().find(L);
        if (it != OpenStates().end()) return it->second;
    }
    // The map lists main handles only; a coroutine has its own lua_State* and is resolved through
    // the context.
    StateContext* ctx = StateContext::Of(L);
    return ctx ? ctx->Owner() : nullptr;
}

void RawState::OpenLibs() {
    lua_State* L = L_;
    if (!L) throw corelib::InvalidOperationException("the State was Disposed");
    StackGuard guard(L);
    luaL_openlibs(L);
    OpenObjectClass(L, *ctx_);

    // Scripts come only from the loader's configured search paths: the VM's defaults (the
    // current directory, system folders, LUA_PATH / LUA_CPATH) are dropped, not moved there.
    lua_getglobal(L, "package");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "path");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "cpath");
    // require: the preload table first, then the script loader.
    lua_createtable(L, 2, 0);
    lua_getfield(L, -2, "loaders");
    // The stack is package, new table, old loaders, entry 1, so -3 is the new table. The other
    // standard searchers are not copied.
    lua_rawgeti(L, -1, 1);
    lua_rawseti(L, -3, 1);
    lua_pop(L, 1);
    lua_pushcfunction(L, Searcher);
    lua_rawseti(L, -2, 2);
    lua_setfield(L, -2, "loaders");
    lua_pop(L, 1);

    // These must follow luaL_openlibs, which would put the standard versions back.
    lua_register(L, "print", Print);
    lua_register(L, "loadfile", LoadFile);
    lua_register(L, "dofile", DoFileFn);
}

// With an old top of 3, the handler sits at 4 and the chunk at 5. Two results land at 5 and 6, and
// removing the handler moves them to 4 and 5.
void RunChunk(lua_State* L, const char* bytes, size_t size, const std::string& chunkName, int nresults) {
    const int top = lua_gettop(L);
    StateContext::Require(L).PushTraceback(L);
    std::string name = "@" + chunkName;
    int status = luaL_loadbuffer(L, bytes, size, name.c_str());
    if (status == 0) status = lua_pcall(L, 0, nresults, top + 1);
    if (status != 0) {
        ThrowCallError(L, top);
    }
    lua_remove(L, top + 1);
}

void RawState::DoString(const std::string& chunk, const std::string& chunkName) {
    if (!L_) throw corelib::InvalidOperationException("the State was Disposed");
    StateEntry entry(ctx_->Link().get());
    lua_State* L = ctx_->Link()->EntryThread();
    const int top = lua_gettop(L);
    RunChunk(L, chunk.data(), chunk.size(), chunkName, 0);
    lua_settop(L, top);
}

void RawState::DoFile(const std::string& fileName) {
    if (!L_) throw corelib::InvalidOperationException("the State was Disposed");
    auto loader = ScriptLoader::Instance();
    auto bytes = loader->ReadFile(fileName);
    // Thrown before the state is entered, so a missing file leaves the Lua stack untouched.
    if (!bytes) throw LuaException(MissingFileMessage(fileName, *loader));
    StateEntry entry(ctx_->Link().get());
    lua_State* L = ctx_->Link()->EntryThread();
    const int top = lua_gettop(L);
    RunChunk(L, reinterpret_cast<const char*>(bytes->data()), bytes->size(), fileName, 0);
    lua_settop(L, top);
}

int RawState::Collect() { return ctx_ ? ctx_->Collect() : 0; }

}  // namespace luart
