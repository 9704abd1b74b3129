/*
 * Runs script containers: it loads a container's script through the Lua load hook, calls Lua
 * functions now or later, and prepares pages and scenes for their scripts. Awake first lets LuaCmp
 * do its part and calls Load only if no table is bound after that; the hook is expected to bind
 * one. Binding a page's table leads to OnBindLua, which fills in the page's values before
 * listeners hear of it. Lua code run from here may destroy the component or close the state, so
 * Load holds both the object and the state's link while the hook runs.
 */
#include "lua_components/LuaContainer.h"

#include "lua_host/LuaManager.h"
#include "platform/engine/Log.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Camera.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/lua/LuaException.h"
#include "platform/lua/Stack.h"

namespace vask {

namespace {

constexpr const char* kLoadSignature = "LuaContainer.Load(string scriptName, string script = null)";

// Lets a function handle go on every path out of its scope, a stopped routine's included
// (deferred while the handle is inside a call of its own).
struct FunctionOwner {
    std::shared_ptr<luart::LuaFunction> fn;
    // In a delayed call the owner lives in the coroutine frame, so destroying a suspended routine
    // also runs this.
    ~FunctionOwner() {
        if (fn) LuaManager::SafeDisposeFunction(fn);
    }
};

void CallWith(luart::LuaFunction& fn, const std::vector<corelib::Value>* args) {
    fn.BeginPCall();
    try {
        if (args)
            for (const corelib::Value& v : *args) fn.Push(v);
    } catch (...) {
        // A value that cannot be pushed must still close the call opened by BeginPCall before the
        // error travels on.
        fn.EndPCall();
        throw;
    }
    fn.PCall();
    fn.EndPCall();
}

torvex::Routine DelayedCall(std::shared_ptr<luart::LuaFunction> fn, float delay,
                            std::shared_ptr<std::vector<corelib::Value>> args) {
    // Takes the handle before the first suspension, so from here on it is released however the
    // routine ends.
    FunctionOwner owner{std::move(fn)};
    co_yield torvex::WaitSeconds{delay};
    // The state may have closed during the wait, so the check made in Invoke no longer counts.
    if (owner.fn->IsAlive()) CallWith(*owner.fn, args.get());
}

}  // namespace

void LuaContainer::Load(luart::LuaState* state, const std::string& scriptName, const std::string& script) {
    if (scriptName.empty()) return;
    if (!state || !state->IsOpen()) {
        torvex::EngineLog::Error(std::string(kLoadSignature) + ", the LuaMain.mainState not ready", this);
        return;
    }
    // Hook references are positive registry numbers; zero means that LuaCmp.Init has not set one.
    if (state->onLuaCmpLoad <= 0) {
        torvex::EngineLog::Error(std::string(kLoadSignature) + ".onLuaCmpLoad not set", this);
        return;
    }
    // The hook may destroy this container, yet the logging and the name assignment below still use
    // it.
    const std::shared_ptr<corelib::Object> keep = weak_from_this().lock();
    const std::string name = scriptName;  // the hook may change the fields it came from
    // Kept until the inner block ends, so logging happens after the stack is restored and the
    // state entry is left.
    std::exception_ptr failure;
    {
        const std::shared_ptr<luart::StateLink> link = state->Context()->Link();
        const luart::StateEntry entry(link.get());
        lua_State* L = state->EntryL();
        const int top = lua_gettop(L);
        // Declared after the entry and so destroyed before it: the stack is reset while the state
        // is still entered. If the hook closed the state, L must not be touched, which is why the
        // link is asked first.
        struct Restore {
            const luart::StateLink& link;
            lua_State* L;
            int top;
            ~Restore() {
                if (link.IsOpen()) lua_settop(L, top);
            }
        } restore{*link, L, top};
        lua_rawgeti(L, LUA_REGISTRYINDEX, state->onLuaCmpLoad);
        luart::PushObject(L, this, typeid(LuaContainer));
        luart::Push(L, name);
        // The script text is pushed before the hook runs, so unlike the name it needs no copy of
        // its own.
        if (script.empty()) lua_pushnil(L);
        else luart::Push(L, script);
        if (lua_pcall(L, 3, 0, 0) != 0) failure = CallFailure(L);
    }
    if (failure) {
        torvex::EngineLog::Exception(failure, this);
        return;
    }
    // Reached only on success, so a failed load keeps the previous name.
    mScriptName = name;
}

void LuaContainer::Invoke(std::shared_ptr<luart::LuaFunction> function, float delay,
                          std::shared_ptr<std::vector<corelib::Value>> args) {
    if (!function || !function->IsAlive()) return;
    // Zero, negative and NaN delays all fail this test and call at once.
    if (delay > 0.0f) {
        StartRoutine(DelayedCall(std::move(function), delay, std::move(args)));
        return;
    }
    // On the direct path an exception from CallWith reaches the caller, after the owner has
    // released the handle.
    FunctionOwner owner{std::move(function)};
    CallWith(*owner.fn, args.get());
}

void LuaContainer::Awake() {
    LuaCmp::Awake();
    if (NoTable()) Load(LuaManager::mainState(), mScriptName, mScript);
}

AnimationAdapter* LuaPage::anima() {
    if (AnimationAdapter* a = mAnima.Get()) return a;
    torvex::SceneObject* go = sceneObject();
    // An empty result is stored too, but it does not stick: the next call finds no live adapter
    // and searches again.
    mAnima = go ? go->GetComponent<AnimationAdapter>() : torvex::Ref<AnimationAdapter>();
    return mAnima.Get();
}

void LuaPage::OnBindLua() {
    if (!NoTable()) {
        luart::LuaState* state = LuaState();
        const std::shared_ptr<luart::StateLink> link = state->Context()->Link();
        const luart::StateEntry entry(link.get());
        lua_State* L = state->EntryL();
        // Removes the table pushed below when the block ends; each rawset pops only its key and
        // value.
        const luart::StackGuard guard(L);
        PushTable(L);
        lua_pushliteral(L, "mAnim");
        luart::PushObject(L, anima(), typeid(AnimationAdapter));
        lua_rawset(L, -3);
        lua_pushliteral(L, "mMutex");
        lua_pushinteger(L, mMutex);
        lua_rawset(L, -3);
        lua_pushliteral(L, "mLifeTime");
        lua_pushnumber(L, mLifeTime);
        lua_rawset(L, -3);
    }
    // Comes last so that whoever is told of the binding already finds the three values in the
    // table.
    LuaCmp::OnBindLua();
}

void LuaScene::Awake() {
    torvex::SceneObject* go = sceneObject();
    torvex::Canvas* canvas = go ? go->GetComponent<torvex::Canvas>().Get() : nullptr;
    if (canvas && canvas->isRootCanvas() && !canvas->worldCamera()) {
        // The layer number picks one bit of the culling mask: layer 5 gives 1 << 5 = 32. The
        // modulo keeps the shift below 32, so layer 33 gives the bit of layer 1.
        const int bit = static_cast<int>(1u << (static_cast<unsigned>(go->layer()) % 32u));
        torvex::Camera* camera = torvex::Camera::main();
        // The main camera is kept if it draws this layer. Otherwise the first enabled camera that
        // does is taken, and if there is none the main camera stays the choice, which may be null.
        if ((!camera || (camera->cullingMask() & bit) == 0) && torvex::Camera::allCamerasCount() > 0) {
            for (torvex::Camera* c : torvex::Camera::allCameras()) {
                if (c && c->enabled() && (c->cullingMask() & bit) != 0) {
                    camera = c;
                    break;
                }
            }
        }
        canvas->SetWorldCamera(camera);
    }
    // Runs after the camera is set, so the script loaded from here already sees the canvas
    // complete.
    LuaContainer::Awake();
}

const corelib::Type& LuaContainer::StaticType() {
    // The static local registers the type on the first call; later calls return the same
    // reference.
    static const corelib::Type& t = corelib::Type::Register<LuaContainer>("LuaContainer", "Vask")
                                        .Base<LuaCmp>()
                                        .Field("mScriptName", &LuaContainer::mScriptName)
                                        .Field("mScript", &LuaContainer::mScript)
                                        .Done();
    return t;
}

const corelib::Type& LuaPage::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<LuaPage>("LuaPage", "Vask")
                                        .Base<LuaContainer>()
                                        .Field("mAnima", &LuaPage::mAnima)
                                        .Field("mMutex", &LuaPage::mMutex)
                                        .Field("mLifeTime", &LuaPage::mLifeTime)
                                        .Done();
    return t;
}

const corelib::Type& LuaScene::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<LuaScene>("LuaScene", "Vask").Base<LuaContainer>().Done();
    return t;
}

}  // namespace vask
