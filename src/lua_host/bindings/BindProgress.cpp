// ProgressHub: the progress aggregate of the components on its object and below.

#include "core/ProgressHub.h"
#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/lua/Convert.h"

namespace vask::bind {

namespace {

// The progress source at pos: an object of ours that implements IProgress; nil gives null.
IProgress* ProgressArg(lua_State* L, int pos, const char* method) {
    if (lua_isnil(L, pos)) return nullptr;
    auto* pro = dynamic_cast<IProgress*>(luart::ToObject(L, pos));
    if (!pro && luart::ObjectTranslator::ClassAt(L, pos) && !luart::ToObject(L, pos)) return nullptr;  // destroyed
    if (!pro) luart::ThrowArgError(L, method);
    return pro;
}

VASK_LUA_FN(GetProgress) {
    auto list = Self<ProgressHub>(L, "Progress").Progress();
    if (!list) {
        lua_pushnil(L);
        return 1;
    }
    auto array = std::make_shared<corelib::ValueArray>();
    array->elementType = &corelib::Type::ObjectType();
    for (IProgress* pro : *list) {
        auto* obj = dynamic_cast<corelib::Object*>(pro);
        if (!obj) array->items.emplace_back();
        else if (auto* engine = dynamic_cast<torvex::Object*>(obj))
            array->items.push_back(corelib::Value::FromEngineObject(torvex::Ref<torvex::Object>(engine).ToWeak()));
        else array->items.push_back(corelib::Value::FromObject(obj->shared_from_this()));
    }
    luart::PushObject(L, std::make_shared<luart::ValueArrayObject>(std::move(array)), typeid(luart::NativeArray));
    return 1;
}
// hub:DoneAndProcess() -> done, progress (the progress is an out parameter)
VASK_LUA_FN(DoneAndProcess) {
    luart::CheckArgsCount(L, 1);
    float progress = 0.0f;
    const bool done = Self<ProgressHub>(L, "DoneAndProcess").DoneAndProcess(progress);
    luart::Push(L, done);
    lua_pushnumber(L, progress);
    return 2;
}
VASK_LUA_FN(GetProcess) {
    lua_pushnumber(L, Self<ProgressHub>(L, "process").process());
    return 1;
}
VASK_LUA_FN(GetIsDone) {
    luart::Push(L, Self<ProgressHub>(L, "isDone").isDone());
    return 1;
}
VASK_LUA_FN(GetIsTimeOut) {
    luart::Push(L, Self<ProgressHub>(L, "isTimeOut").isTimeOut());
    return 1;
}
VASK_LUA_FN(GetProcessMsg) {
    luart::Push(L, Self<ProgressHub>(L, "processMsg").processMsg());
    return 1;
}
VASK_LUA_FN(OnProgressJoin) {
    luart::CheckArgsCount(L, 2);
    ProgressHub& self = Self<ProgressHub>(L, "OnProgressJoin");
    self.OnProgressJoin(ProgressArg(L, 2, "ProgressHub.OnProgressJoin"));
    return 0;
}
VASK_LUA_FN(OnProgressLeave) {
    luart::CheckArgsCount(L, 2);
    ProgressHub& self = Self<ProgressHub>(L, "OnProgressLeave");
    self.OnProgressLeave(ProgressArg(L, 2, "ProgressHub.OnProgressLeave"));
    return 0;
}
VASK_LUA_FN(ContainsProgress) {
    luart::CheckArgsCount(L, 2);
    ProgressHub& self = Self<ProgressHub>(L, "ContainsProgress");
    luart::Push(L, self.ContainsProgress(ProgressArg(L, 2, "ProgressHub.ContainsProgress")));
    return 1;
}

}  // namespace

void BindProgress(luart::LuaState& state) {
    OpenClass<ProgressHub, torvex::ScriptComponent>(state, "ProgressHub");
    state.RegVar("Progress", GetProgress, nullptr);
    state.RegFunction("DoneAndProcess", DoneAndProcess);
    state.RegVar("process", GetProcess, nullptr);
    state.RegVar("isDone", GetIsDone, nullptr);
    state.RegVar("isTimeOut", GetIsTimeOut, nullptr);
    state.RegVar("processMsg", GetProcessMsg, nullptr);
    state.RegFunction("OnProgressJoin", OnProgressJoin);
    state.RegFunction("OnProgressLeave", OnProgressLeave);
    state.RegFunction("ContainsProgress", ContainsProgress);
    state.EndClass();
}

}  // namespace vask::bind
