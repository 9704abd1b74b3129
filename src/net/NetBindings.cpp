// The Lua class "WebDownTask": made from Lua, polled through its variables.

#include "net/NetBindings.h"

#include "lua_host/bindings/BindSupport.h"
#include "net/WebDownTask.h"
#include "platform/lua/LuaException.h"
#include "platform/lua/StateContext.h"
#include "platform/netclient/TypedValue.h"

namespace vask {

namespace {

// New(url, path) with the default block, New(url, path, block) with the number truncated.
VASK_LUA_FN(NewTask) {
    const int n = lua_gettop(L);
    const bool fits = (n == 2 || n == 3) && lua_type(L, 1) == LUA_TSTRING && lua_type(L, 2) == LUA_TSTRING &&
                      (n == 2 || lua_type(L, 3) == LUA_TNUMBER);
    if (!fits) throw luart::LuaException("invalid arguments to ctor method: WebDownTask.New");
    const std::int32_t block = n == 3 ? luart::CheckInt32(L, 3) : WebDownTask::DEFAULT_BLOCK;
    luart::Push(L, std::make_shared<WebDownTask>(lua_tostring(L, 1), lua_tostring(L, 2), block));
    return 1;
}

void SetUrl(WebDownTask& t, std::string v) { t.SetUrl(std::move(v)); }
void SetPath(WebDownTask& t, std::string v) { t.SetPath(std::move(v)); }
void SetBlock(WebDownTask& t, std::int32_t v) { t.SetBlock(v); }
void SetProcessMsg(WebDownTask& t, std::string v) { t.SetProcessMsg(std::move(v)); }
bool IsDone(WebDownTask& t) { return t.isDone(); }

}  // namespace

void BindNet(luart::LuaState& state) {
    state.BeginModule(nullptr);
    auto cls = bind::BindClass<"WebDownTask", WebDownTask, corelib::Object>(state);
    // A task steps web requests: every member refuses other threads.
    cls.Info()->mainThreadOnly = true;
    cls.Raw("New", NewTask)
        .Method<"Reset", &WebDownTask::Reset>()
        .Raw("__tostring", luart::ObjectToString)
        .Var<"url", &WebDownTask::url, &SetUrl>()
        .Var<"path", &WebDownTask::path, &SetPath>()
        .Var<"block", &WebDownTask::block, &SetBlock>()
        .Var<"processMsg", &WebDownTask::processMsg, &SetProcessMsg>()
        .ReadOnly<"size", &WebDownTask::size>()
        .ReadOnly<"sizekb", &WebDownTask::sizekb>()
        .ReadOnly<"process", &WebDownTask::process>()
        .ReadOnly<"isDone", &IsDone>()
        .ReadOnly<"isTimeOut", &WebDownTask::isTimeOut>()
        .ReadOnly<"error", &WebDownTask::error>()
        .End();
    // Typed objects and arrays: held by scripts and passed back, compared by identity, written
    // as their dump.
    luart::Class<"IZqvObject", netclient::TypedObject>(state)
        .Raw("__eq", luart::ObjectEquals)
        .Raw("__tostring", luart::ObjectToString)
        .End();
    luart::Class<"IZqvArray", netclient::TypedArray>(state)
        .Raw("__eq", luart::ObjectEquals)
        .Raw("__tostring", luart::ObjectToString)
        .End();
    state.EndModule();
}

}  // namespace vask
