#pragma once
// The holder of a native Lua state (worker states derive from it). It never becomes the main
// state and closing it leaves the script loader alone.

#include <memory>
#include <string>

#include "platform/lua/LuaApi.h"
#include "platform/lua/StateContext.h"

namespace luart {

class RawState {
public:
    // A bare native state: no libraries yet.
    RawState();
    virtual ~RawState();
    RawState(const RawState&) = delete;
    RawState& operator=(const RawState&) = delete;

    // The native handle; nullptr once closed.
    lua_State* L() const noexcept { return L_; }
    bool IsOpen() const noexcept { return L_ != nullptr; }
    StateContext* Context() const noexcept { return ctx_.get(); }

    // The standard libraries, the runtime's object class, `require` served by the script
    // loader, `print` to the runtime log, `dofile` and `loadfile` through the loader.
    // package.path and package.cpath become "" and the loader's search paths are left alone.
    void OpenLibs();

    // Closes the native state (idempotent).
    virtual void Close();

    // The state object that owns `L` (a coroutine of it included), or nullptr.
    static RawState* FromL(lua_State* L);

    // Loads `chunk` and calls it under the traceback handler with no results; failure throws
    // LuaException (message, last native exception). The top is restored on every path.
    void DoString(const std::string& chunk, const std::string& chunkName);
    // The same for the bytes the script loader gives for `fileName`; a missing file throws
    // "cannot open <name>: No such file or directory" and the searched paths.
    void DoFile(const std::string& fileName);

    // Releases the objects of collected userdata (worker states release them at once).
    int Collect();

protected:
    explicit RawState(bool deferRelease);
    // Closes the native state and drops the context; no notification.
    void CloseNative();

private:
    lua_State* L_ = nullptr;
    std::unique_ptr<StateContext> ctx_;
};

// Loads `bytes` as a chunk named `chunkName` ("@" is prefixed) and runs it protected under
// the traceback handler, keeping `nresults`; throws LuaException on failure. On success the
// results are on the stack above the old top.
void RunChunk(lua_State* L, const char* bytes, size_t size, const std::string& chunkName, int nresults);

}  // namespace luart
