/*
 * Drives components whose behaviour lives in a Lua table found by script name. Init binds that
 * table, and the engine's lifecycle methods go through the Do methods to Call, which looks up a
 * function in the table and runs it in a protected call. Calls bind on demand, so a component that
 * could not bind in Awake gets its "OnAwake" at a later occasion, just before the function asked
 * for. The per-frame components find a sibling object at Start and call through it, or call a
 * global function. Since Lua code may unbind or destroy the object that called it, binding is
 * checked again after such calls.
 */
#include "lua_components/LuaObject.h"

#include "lua_components/TableField.h"
#include "lua_host/LuaManager.h"
#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Text.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/lua/LuaException.h"
#include "platform/lua/LuaState.h"

namespace vask {

namespace {

constexpr const char* kCreateFailed = "创建Lua对象失败!";

// The bound table, binding it first when needed (the object kept alive while its "OnAwake" runs).
std::shared_ptr<luart::LuaTable> BoundTable(BaseLuaObject& obj) {
    if (obj.IsBound()) return obj.mLua;
    // Binding runs "OnAwake", which may destroy the object, and obj is still read on the lines
    // after it.
    const std::shared_ptr<corelib::Object> keep = obj.weak_from_this().lock();
    obj.Lua();
    // Checked again because "OnAwake" may have disposed the table. The caller gets its own shared
    // pointer, so the handle object outlives a later unbinding.
    return obj.IsBound() ? obj.mLua : nullptr;
}

}  // namespace

// ---- table calls -------------------------------------------------------------------------------

BaseLuaObject::TableCall::TableCall(BaseLuaObject& obj, std::string_view funcName)
    : table(BoundTable(obj)), link(table ? table->Link().get() : nullptr), entry(link) {
    // Returning early leaves L null, which tells callers to skip the call and the destructor to
    // leave the stack alone.
    if (!link || !link->IsOpen()) return;
    lua_State* l = link->EntryThread();
    if (!l) return;
    top = lua_gettop(l);
    lua_rawgeti(l, LUA_REGISTRYINDEX, link->TracebackRef());  // top+1: the message handler
    table->PushValue(l);                                       // top+2: the table
    PushField(l, top, top + 1, top + 2, funcName);
    // Moves the function over the table, because it is called without a self argument. With top =
    // 5, the handler is at 6, the function at 7 and a first argument goes to 8.
    lua_replace(l, top + 2);  // top+2: the function
    // Set last, once the function is in place, so a non-null L means that the call is ready to
    // run.
    L = l;
}

BaseLuaObject::TableCall::~TableCall() {
    // Runs before the members are destroyed, so the stack is reset while the state is still
    // entered. The called function may have closed the state, hence the check.
    if (L && link->IsOpen()) lua_settop(L, top);
}

void BaseLuaObject::TableCall::Run(int nargs) {
    // The handler sits at top + 1, below the function, where lua_pcall can still find it after
    // popping the function and its arguments.
    if (lua_pcall(L, nargs, 0, top + 1) != 0) luart::ThrowCallError(L, top);
}

// ---- binding -----------------------------------------------------------------------------------

BaseLuaObject::~BaseLuaObject() {
    // Destroyed without its destroy occasion: the count goes back, no Lua call.
    if (IsBound()) mLua->Dispose();
}

luart::LuaTable* BaseLuaObject::Init() {
    if (IsBound()) return mLua.get();
    mLua.reset();  // a handle of a state that has closed
    luart::LuaState* state = LuaManager::mainState();
    if (!state || !state->IsOpen()) return nullptr;
    // A copy, because the module loaded below may change the field while the name is still needed.
    const std::string name = mScriptName;
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        state->Require(corelib::Trim(name));
        // The module may have made objects of its own name, this one bound among them.
        if (IsBound()) return mLua.get();
    }
    // For "game.ui.Main" the whole path has been required and "Main" is looked up here; a name
    // without a dot is looked up as it is, with nothing required.
    std::shared_ptr<luart::LuaTable> table = state->GetTable(dot == std::string::npos ? name : name.substr(dot + 1));
    if (!table) {
        torvex::EngineLog::Error(kCreateFailed, this);
        return nullptr;
    }
    // Must come before DoAwake: its Call asks for the bound table, and with none set it would
    // enter Init again without end. If DoAwake throws, the table stays bound and "OnAwake" is not
    // repeated.
    mLua = std::move(table);
    DoAwake();
    // May be null, as "OnAwake" can dispose the object.
    return mLua.get();
}

void BaseLuaObject::Dispose() {
    if (!mLua) return;
    // The state of this handle has closed, so the handle is dropped without calling "OnDispose".
    if (!mLua->IsAlive()) {
        mLua.reset();
        return;
    }
    try {
        DoDispose();
        // "OnDispose" may itself have unbound the table, so the pointer is tested again.
        if (mLua) {
            mLua->Dispose();
            mLua.reset();
        }
    } catch (...) {
        torvex::EngineLog::Exception(std::current_exception(), this);
    }
}

void BaseLuaObject::Awake() { Init(); }
// Goes through Call, so it tries to bind a table that Awake could not.
void BaseLuaObject::OnEnable() { DoEnable(); }
void BaseLuaObject::Start() { DoStart(); }

void BaseLuaObject::OnDisable() {
    // Unlike enabling and starting, disabling does not bind: otherwise an unbound object would get
    // its "OnAwake" just to be disabled.
    if (IsBound()) DoDisable();
}

void BaseLuaObject::OnDestroy() {
    if (!IsBound()) return;
    // A failing "OnDestroy" still lets the object give its count back.
    try {
        DoDestroy();
    } catch (...) {
        // Dispose logs its own failures and does not throw them, so the rethrow below passes on
        // the error from "OnDestroy".
        Dispose();
        throw;
    }
    // Runs after DoDestroy, so the script sees "OnDestroy" before "OnDispose" and has its table in
    // both.
    Dispose();
}

// ---- the two kinds -----------------------------------------------------------------------------

void LuaBehaviour::DoAwake() { Call<LuaBehaviour*>("OnAwake", this); }
void LuaBehaviour::DoEnable() { Call("OnEnable"); }
void LuaBehaviour::DoStart() { Call("OnStart"); }
void LuaBehaviour::DoDisable() { Call("OnDisable"); }
void LuaBehaviour::DoDispose() { Call("OnDispose"); }
void LuaBehaviour::DoDestroy() { Call("OnDestroy"); }

void LuaGameObject::Call(std::string_view funcName, const corelib::Value& arg) {
    TableCall call(*this, funcName);
    if (!call.L) return;
    // Becomes the single argument, right above the function. If the push throws, the TableCall
    // destructor still restores the stack.
    luart::PushValue(call.L, arg);
    call.Run(1);
}

// The component reaches the script as a general value built from a weak pointer, whereas
// LuaBehaviour pushes its own pointer.
void LuaGameObject::DoAwake() { Call("OnAwake", corelib::Value::FromEngineObject(weak_from_this())); }
void LuaGameObject::DoEnable() { Call("OnEnable"); }
void LuaGameObject::DoStart() { Call("OnStart"); }
void LuaGameObject::DoDisable() { Call("OnDisable"); }
void LuaGameObject::DoDispose() { Call("OnDispose"); }
void LuaGameObject::DoDestroy() { Call("OnDestroy"); }

// ---- per-frame hooks ---------------------------------------------------------------------------

void BaseLuaObjectUpdate::Start() {
    torvex::SceneObject* go = sceneObject();
    // Looked up once: an object added to the scene object later is not picked up, and without one
    // the reference stays empty.
    m_LuaObj = torvex::Ref<BaseLuaObject>(go ? go->GetComponent<BaseLuaObject>().Get() : nullptr);
    // For the phase hooks this sets the function name, which is an empty string until then.
    DoStart();
}

luart::LuaTable* BaseLuaObjectUpdate::Lua() {
    BaseLuaObject* obj = m_LuaObj.Get();
    // Also reached when the sibling was found at Start and has been destroyed since.
    if (!obj) throw corelib::NullReferenceException();
    return obj->Lua();
}

void BaseLuaObjectUpdate::Call() {
    if (m_isInstance) {
        BaseLuaObject* obj = m_LuaObj.Get();
        if (!obj) throw corelib::NullReferenceException();
        // Binds the sibling's table if needed and does nothing while that is impossible; a missing
        // function throws.
        obj->Call(UpdateFunction());
        return;
    }
    luart::LuaState* state = LuaManager::mainState();
    // The global variant is skipped quietly without an open state, whereas a missing sibling above
    // is an error.
    if (state && state->IsOpen()) state->CallByName(UpdateFunction());
}

// ---- run-time types ----------------------------------------------------------------------------

const corelib::Type& BaseLuaObject::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<BaseLuaObject>("BaseLuaObject", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("mScriptName", &BaseLuaObject::mScriptName)
                                        .Done();
    return t;
}

const corelib::Type& LuaBehaviour::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<LuaBehaviour>("LuaBehaviour", "Vask").Base<BaseLuaObject>().Done();
    return t;
}

const corelib::Type& LuaGameObject::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<LuaGameObject>("LuaGameObject", "Vask").Base<BaseLuaObject>().Done();
    return t;
}

const corelib::Type& BaseLuaObjectUpdate::StaticType() {
    // Only the mode flag is registered as a field; the sibling reference is filled in by Start.
    static const corelib::Type& t = corelib::Type::Register<BaseLuaObjectUpdate>("BaseLuaObjectUpdate", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("m_isInstance", &BaseLuaObjectUpdate::m_isInstance)
                                        .Done();
    return t;
}

const corelib::Type& LuaObjectUpdate::StaticType() {
    // Names BaseLuaObjectUpdate as its base because PhaseLuaObjectUpdate, which stands between
    // them in C++, has no run-time type. The other two phase hooks do the same.
    static const corelib::Type& t =
        corelib::Type::Register<LuaObjectUpdate>("LuaObjectUpdate", "Vask").Base<BaseLuaObjectUpdate>().Done();
    return t;
}

const corelib::Type& LuaObjectLateUpdate::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<LuaObjectLateUpdate>("LuaObjectLateUpdate", "Vask")
                                        .Base<BaseLuaObjectUpdate>()
                                        .Done();
    return t;
}

const corelib::Type& LuaObjectFixedUpdate::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<LuaObjectFixedUpdate>("LuaObjectFixedUpdate", "Vask")
                                        .Base<BaseLuaObjectUpdate>()
                                        .Done();
    return t;
}

const corelib::Type& BaseLuaGameObjectInitData::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<BaseLuaGameObjectInitData>("BaseLuaGameObjectInitData", "Vask")
            .Base<torvex::ScriptComponent>()
            .Done();
    return t;
}

const corelib::Type& IntLuaGameObjectInitData::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<IntLuaGameObjectInitData>("IntLuaGameObjectInitData", "Vask")
            .Base<BaseLuaGameObjectInitData>()
            .Field("mData", &IntLuaGameObjectInitData::mData)
            .Done();
    return t;
}

const corelib::Type& LuaSerializeRef::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<LuaSerializeRef>("LuaSerializeRef", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("gameObjects", &LuaSerializeRef::gameObjects)
                                        .Field("texts", &LuaSerializeRef::texts)
                                        .Field("images", &LuaSerializeRef::images)
                                        .Field("buttons", &LuaSerializeRef::buttons)
                                        .Field("objects", &LuaSerializeRef::objects)
                                        .Done();
    return t;
}

// ---- Lua -----------------------------------------------------------------------------------------

void BindModuleObjects(luart::LuaState& state) {
    const luart::ClassInfo* cls = state.Context()->FindClass(typeid(torvex::ScriptComponent));
    // Without a Lua class for ScriptComponent there is nothing to push these objects as, so no
    // fallback is added.
    if (!cls) return;
    state.Context()->AddFallbackClass(
        [](const corelib::Object& o) {
            // The casts accept derived classes too, so a new subclass of one of these bases is
            // covered without a change here.
            return dynamic_cast<const BaseLuaObject*>(&o) || dynamic_cast<const BaseLuaObjectUpdate*>(&o) ||
                   dynamic_cast<const BaseLuaGameObjectInitData*>(&o) || dynamic_cast<const LuaSerializeRef*>(&o);
        },
        cls);
}

}  // namespace vask
