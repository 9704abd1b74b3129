/*
 * Fills a Lua state with the engine's classes and keeps, in that state's registry, a table from
 * class tables to their ClassOps. RememberClass writes that table and ClassOpsAt reads it; TypeArg
 * builds on the lookup to turn a string, a class table or a userdata into a type, which typeof
 * hands back as a TypeObject. The two Register functions run the binders between BeginModule and
 * EndModule, the value types in a separate step. An unknown class or type comes back as null or
 * nil, not as an error.
 */
#include "lua_host/bindings/GeneratedBindings.h"

#include "lua_host/LuaBindHooks.h"
#include "lua_host/LuaNativeObjects.h"
#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/ComponentClasses.h"
#include "util/TypeUtil.h"

namespace vask {

namespace {

// Registry key of the table: class table -> userdata holding its ClassOps.
const char kTypesKey = 0;

// Leaves exactly one value on the stack on both paths. The key is the address of kTypesKey, not
// its content, so no other registry entry can share it.
void PushTypesTable(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kTypesKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, const_cast<char*>(&kTypesKey));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// typeof(x): the type object of a class table, a type name or an object of ours; nil when x
// names no registered type.
VASK_LUA_FN(TypeOf) {
    luart::CheckArgsCount(L, 1);
    bind::PushType(L, bind::TypeArg(L, 1));
    return 1;
}

}  // namespace

namespace bind {

void RememberClass(luart::LuaState& state, const luart::ClassInfo* cls, const ClassOps& ops) {
    // The ops are copied into a plain userdata without a finalizer, so Lua frees the memory
    // without running a destructor.
    static_assert(std::is_trivially_destructible_v<ClassOps>);
    if (!cls) return;
    lua_State* L = state.CheckedL();
    PushTypesTable(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->classRef);
    *static_cast<ClassOps*>(lua_newuserdata(L, sizeof(ClassOps))) = ops;
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// `pos` must be an absolute index, because the types table is pushed before `pos` is read again. A
// table that was never remembered looks up as nil, for which lua_touserdata gives null.
const ClassOps* ClassOpsAt(lua_State* L, int pos) {
    if (!lua_istable(L, pos)) return nullptr;
    PushTypesTable(L);
    lua_pushvalue(L, pos);
    lua_rawget(L, -2);
    auto* ops = static_cast<const ClassOps*>(lua_touserdata(L, -1));
    lua_pop(L, 2);  // the userdata stays alive in the table
    return ops;
}

bool IsTypeObject(lua_State* L, int pos) { return luart::ToObjectAs<TypeObject>(L, pos) != nullptr; }

const corelib::Type* TypeArg(lua_State* L, int pos) {
    switch (lua_type(L, pos)) {
        case LUA_TSTRING: {
            // The full name first (the searched modules, then every module), then a component
            // class's Lua-visible name, then any short name.
            std::string name = lua_tostring(L, pos);
            if (const corelib::Type* t = util::TypeUtil::GetType(name, false)) return t;
            if (const corelib::Type* t = corelib::Type::Find(name)) return t;
            if (const auto* e = torvex::ComponentClasses::Find(name)) return e->type;
            return corelib::Type::FindByName(name);
        }
        case LUA_TTABLE: {
            const ClassOps* ops = ClassOpsAt(L, pos);
            return ops ? ops->type : nullptr;
        }
        case LUA_TUSERDATA: {
            // A type object is tested first: it is a native object itself, and the general path
            // below would answer with the type of the wrapper instead of the type it wraps.
            if (auto* t = luart::ToObjectAs<TypeObject>(L, pos)) return &t->Type();
            corelib::Object* obj = luart::ToObject(L, pos);
            return obj ? obj->GetType() : nullptr;
        }
        default: return nullptr;
    }
}

// Each call pushes a new TypeObject around the same type, so the wrapper's identity says nothing
// about whether two types are equal.
void PushType(lua_State* L, const corelib::Type* type) {
    if (!type) {
        lua_pushnil(L);
        return;
    }
    luart::PushObject(L, std::make_shared<TypeObject>(*type), typeid(TypeObject));
}

void RunHook(luart::LuaState& state, std::string_view name) { LuaBindHooks::Run(name, state); }

}  // namespace bind

void RegisterGeneratedBindings(luart::LuaState& state) {
    state.BeginModule(nullptr);
    bind::BindEngineObjects(state);
    bind::BindTransform(state);
    bind::BindTime(state);
    bind::BindScreen(state);
    bind::BindApplication(state);
    bind::BindPrefs(state);
    bind::BindArrays(state);
    bind::BindUtil(state);
    bind::BindEnv(state);
    bind::BindLogRec(state);
    bind::BindProgress(state);
    bind::BindHud(state);  // HUD, HUD.Style, HUD.Effect, HUD.Element
    bind::BindAssetObjects(state);
    bind::BindAssets(state);
    bind::BindPackTexture(state);
    bind::BindLoaders(state);
    bind::BindWeb(state);
    bind::BindUi(state);
    bind::BindText(state);
    bind::BindEvents(state);
    bind::BindControls(state);
    state.RegFunction("typeof", TypeOf);
    state.EndModule();
}

void RegisterValueTypeBindings(luart::LuaState& state) {
    state.BeginModule(nullptr);
    bind::BindValueTypes(state);
    state.EndModule();
}

}  // namespace vask
