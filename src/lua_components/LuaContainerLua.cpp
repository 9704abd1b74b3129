// The Lua classes LuaContainer and LuaPage.

#include "lua_components/LuaContainer.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/lua/Convert.h"

namespace vask {

namespace {

// container:Load() or container:Load(scriptName[, script]).
VASK_LUA_FN(CtLoad) {
    const int n = lua_gettop(L);
    auto* c = n > 0 ? luart::ToObjectAs<LuaContainer>(L, 1) : nullptr;
    if (!c) luart::ThrowArgError(L, "LuaContainer.Load");
    // Not checked here: Load logs a null or closed state itself.
    luart::LuaState* state = LuaCmp::StateOf(L);
    if (n >= 2) {
        // A nil name becomes empty, and Load returns at once for an empty name.
        const std::string name = luart::CheckString(L, 2).value_or("");
        const std::string script = n >= 3 ? luart::CheckString(L, 3).value_or("") : std::string();
        // An explicit name loads even when a table is bound; without arguments, the stored script
        // is loaded only into an unbound container.
        c->Load(state, name, script);
    } else if (c->NoTable()) {
        c->Load(state, c->mScriptName, c->mScript);
    }
    return 0;
}

// container:Invoke(function or method name, delay, ...).
VASK_LUA_FN(CtInvoke) {
    const int n = lua_gettop(L);
    auto* c = n >= 3 ? luart::ToObjectAs<LuaContainer>(L, 1) : nullptr;
    if (!c) luart::ThrowArgError(L, "Scene.Invoke");
    const float delay = static_cast<float>(luart::CheckNumber(L, 3));
    // The raw type decides, so a number is not taken as a method name and ends in the argument
    // error.
    switch (lua_type(L, 2)) {
        // Names go to the script component's own Invoke; arguments from the fourth on are used
        // only for functions.
        case LUA_TSTRING: c->Invoke(lua_tostring(L, 2), delay); return 0;
        case LUA_TFUNCTION: {
            std::shared_ptr<std::vector<corelib::Value>> args;
            // With n = 5, stack slots 4 and 5 become two values; with n = 3 the pointer stays null
            // and the function is called without arguments.
            if (n > 3) {
                args = std::make_shared<std::vector<corelib::Value>>();
                for (int i = 4; i <= n; ++i) args->push_back(luart::ToValue(L, i));
            }
            // The new handle is passed on to the container's Invoke, which lets it go after the
            // call.
            c->Invoke(luart::StateContext::Require(L).ToFunction(L, 2), delay, std::move(args));
            return 0;
        }
        case LUA_TUSERDATA:
            // Accepts a userdata that converts to a string as a method name; any other userdata
            // falls through to the error.
            if (std::optional<std::string> method = luart::ToStringValue(L, 2)) {
                c->Invoke(*method, delay);
                return 0;
            }
            break;
        default: break;
    }
    luart::ThrowArgError(L, "Scene.Invoke");
}

VASK_LUA_FN(CtScriptName) {
    luart::CheckArgsCount(L, 1);
    const LuaContainer& c = luart::CheckSelf<LuaContainer>(L, "scriptName");
    // An unset name is empty in C++ and reads as nil in Lua.
    if (c.mScriptName.empty()) lua_pushnil(L);
    else luart::Push(L, c.mScriptName);
    return 1;
}

AnimationAdapter* PageAnima(LuaPage& page) { return page.anima(); }
// A null adapter empties the reference, so the next read through anima() searches the scene object
// again.
void SetPageAnima(LuaPage& page, AnimationAdapter* adapter) { page.mAnima = torvex::Ref<AnimationAdapter>(adapter); }

}  // namespace

void LuaContainer::Register(luart::LuaState& state) {
    auto cls = bind::BindClass<"LuaContainer", LuaContainer, LuaCmp>(state);
    cls.Raw("Load", &CtLoad).Raw("Invoke", &CtInvoke).RawVar("scriptName", &CtScriptName, nullptr);
    // Needed after the class is closed, for the fallback that pushes a LuaScene as a LuaContainer.
    const luart::ClassInfo* info = cls.Info();
    cls.End();
    // LuaScene has no Lua class of its own.
    state.Context()->AddFallbackClass([](const corelib::Object& o) { return typeid(o) == typeid(LuaScene); }, info);
}

void LuaPage::Register(luart::LuaState& state) {
    bind::BindClass<"LuaPage", LuaPage, LuaContainer>(state)
        .Var<"anima", &PageAnima, &SetPageAnima>()
        .Field<"mutex", &LuaPage::mMutex>()
        .Field<"lifeTime", &LuaPage::mLifeTime>()
        .End();
}

}  // namespace vask
