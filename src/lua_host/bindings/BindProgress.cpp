// ProgressHub: the progress aggregate of the components on its object and below.

#include "core/ProgressHub.h"
#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/lua/Convert.h"

namespace vask::bind {

namespace {

// The progress source at pos: an object of ours that implements IProgress; nil gives null.
IProgress* ProgressArg(lua_State* L, int pos, const char* method) {
    // Null is a valid result and is passed on to the hub, so the three functions using this leave
    // its handling to the hub.
    if (lua_isnil(L, pos)) return nullptr;
    auto* pro = dynamic_cast<IProgress*>(luart::ToObject(L, pos));
    // A value of a bound class whose object is gone counts as nil. A live object that does not
    // implement IProgress fails this test and raises below.
    if (!pro && luart::ObjectTranslator::ClassAt(L, pos) && !luart::ToObject(L, pos)) return nullptr;  // destroyed
    if (!pro) luart::ThrowArgError(L, method);
    return pro;
}

VASK_LUA_FN(GetProgress) {
    auto list = Self<ProgressHub>(L, "Progress").Progress();
    // A hub without a list reads as nil in Lua, which differs from an empty array.
    if (!list) {
        lua_pushnil(L);
        return 1;
    }
    auto array = std::make_shared<corelib::ValueArray>();
    // The sources share only an interface, so the array is typed by the common object type.
    array->elementType = &corelib::Type::ObjectType();
    for (IProgress* pro : *list) {
        auto* obj = dynamic_cast<corelib::Object*>(pro);
        // A source that is not one of our objects, null included, leaves an empty value, so
        // positions and length match the hub's list. Engine objects are stored weakly, so the
        // array does not keep them alive; plain objects are stored with shared ownership.
        if (!obj) array->items.emplace_back();
        else if (auto* engine = dynamic_cast<torvex::Object*>(obj))
            array->items.push_back(corelib::Value::FromEngineObject(torvex::Ref<torvex::Object>(engine).ToWeak()));
        else array->items.push_back(corelib::Value::FromObject(obj->shared_from_this()));
    }
    // Every read builds a new array, so changing it from Lua does not change the hub's list.
    luart::PushObject(L, std::make_shared<luart::ValueArrayObject>(std::move(array)), typeid(luart::NativeArray));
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
    // The null setter makes Progress read-only. Joining and leaving go through the functions
    // below, which check their argument with ProgressArg.
    BindClass<"ProgressHub", ProgressHub, torvex::ScriptComponent>(state)
        .RawVar("Progress", GetProgress, nullptr)
        .Method<"DoneAndProcess", &ProgressHub::DoneAndProcess>()  // -> done, progress (an out value)
        .ReadOnly<"process", &ProgressHub::process>()
        .ReadOnly<"isDone", &ProgressHub::isDone>()
        .ReadOnly<"isTimeOut", &ProgressHub::isTimeOut>()
        .ReadOnly<"processMsg", &ProgressHub::processMsg>()
        .Raw("OnProgressJoin", OnProgressJoin)
        .Raw("OnProgressLeave", OnProgressLeave)
        .Raw("ContainsProgress", ContainsProgress)
        .End();
}

}  // namespace vask::bind
