/*
 * Runs a Lua state for the host: it executes the bootstrap scripts, resolves dotted global names
 * to cached handles, calls the per-frame functions and registers native classes and enums.
 * Registration works on a stack of frames, each naming the table that receives members: Begin
 * calls push a frame, Reg calls write to the top one and End calls pop it. Start caches the
 * functions that Update, LateUpdate and FixedUpdate call. CheckedL and EntryL throw once the state
 * is closed.
 */
#include "platform/lua/LuaState.h"

#include <atomic>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "platform/lua/Bootstrap.h"
#include "platform/lua/Guard.h"
#include "platform/lua/Log.h"
#include "platform/lua/NativeModules.h"
#include "platform/lua/ScriptLoader.h"
#include "platform/lua/ValueType.h"

namespace luart {

namespace {

std::atomic<LuaState*> gMain{nullptr};

constexpr size_t kMaxCachedPaths = 1024;

// A missing global gives LUA_NOREF, where luaL_ref would give LUA_REFNIL for nil, so callers test
// one value. Both paths leave the stack height unchanged.
int GlobalRef(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return LUA_NOREF;
    }
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// ---- the built-in classes ------------------------------------------------------------------

int ArrayLengthBody(lua_State* L) {
    auto* arr = ToObjectAs<NativeArray>(L, 1);
    lua_pushinteger(L, arr ? arr->Length() : 0);
    return 1;
}
int ArrayLength(lua_State* L) { return Guarded(L, ArrayLengthBody); }

// Shared argument check for get and set, with a zero-based index: for length 3, indexes 0 to 2
// pass while -1 and 3 throw. It throws C++ exceptions, so callers must run under Guarded.
NativeArray& ArrayAt(lua_State* L, int& index) {
    auto* arr = ToObjectAs<NativeArray>(L, 1);
    if (!arr) throw corelib::NullReferenceException();
    index = CheckInt32(L, 2);
    if (index < 0 || index >= arr->Length()) throw corelib::IndexOutOfRangeException();
    return *arr;
}

int ArrayGetBody(lua_State* L) {
    int index = 0;
    NativeArray& arr = ArrayAt(L, index);
    arr.PushItem(L, index);
    return 1;
}
int ArrayGet(lua_State* L) { return Guarded(L, ArrayGetBody); }

int ArraySetBody(lua_State* L) {
    int index = 0;
    NativeArray& arr = ArrayAt(L, index);
    arr.SetItem(L, index, 3);
    return 0;
}
int ArraySet(lua_State* L) { return Guarded(L, ArraySetBody); }

int IntToEnumBody(lua_State* L) {
    // BeginEnum stored this pointer as an upvalue, so the EnumInfo must keep its address while the
    // function can be called.
    auto* info = static_cast<EnumInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    int32_t v = CheckInt32(L, 1);
    StateContext::Require(L).Translator().Push(L, std::static_pointer_cast<corelib::Object>(info->ValueOf(v)),
                                               info->cls);
    return 1;
}
int IntToEnum(lua_State* L) { return Guarded(L, IntToEnumBody); }

int EnumToIntBody(lua_State* L) {
    auto* ev = ToObjectAs<EnumValue>(L, 1);
    if (!ev) ThrowTypeError(L, 1, "enum");
    lua_pushinteger(L, ev->Value());
    return 1;
}
int EnumToInt(lua_State* L) { return Guarded(L, EnumToIntBody); }

int NumberToNumberBody(lua_State* L) {
    auto* box = ToObjectAs<BoxedNumber>(L, 1);
    if (!box) ThrowTypeError(L, 1, "NumberBox");
    lua_pushnumber(L, box->ToDouble());
    return 1;
}
int NumberToNumber(lua_State* L) { return Guarded(L, NumberToNumberBody); }

// A function of an engine-object class: refused off the main thread before it touches the
// engine (upvalues: the function, the refusal's text).
int MainThreadOnly(lua_State* L) {
    if (!torvex::IsMainThread()) {
        // The text was built at registration, so this frame holds no C++ object when lua_error
        // unwinds it.
        lua_pushvalue(L, lua_upvalueindex(2));
        return lua_error(L);
    }
    // A direct C call stays in the same Lua frame, so the function sees the original arguments and
    // its result count passes through.
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

}  // namespace

LuaState::LuaState() : RawState(true) {
    OpenLibs();
    PreloadNativeModules(L());

    // Classes of the runtime's own objects, unnamed until a binding opens them by name.
    frames_.push_back(Frame{LUA_NOREF, nullptr, nullptr});
    lua_State* L = this->L();
    auto anonymous = [&](const char* name, std::type_index type) {
        lua_newtable(L);
        return Context()->CreateClass(L, name, type, Context()->RootClass(), false);
    };
    anonymous("String", typeid(NativeString));
    ClassInfo* number = anonymous("NumberBox", typeid(BoxedNumber));
    ClassInfo* array = anonymous("Array", typeid(NativeArray));
    array->indexGet = ArrayGet;
    // The class was created for the exact type NativeArray; this test also matches types derived
    // from it.
    Context()->AddFallbackClass(
        [](const corelib::Object& o) { return dynamic_cast<const NativeArray*>(&o) != nullptr; }, array);
    array->indexSet = ArraySet;
    for (ClassInfo* c : {number, array}) {
        // RegFunction and RegVar write to the top frame, so each class gets one for the time its
        // members are added.
        frames_.push_back(Frame{c->classRef, c, nullptr});
        if (c == number) RegFunction("ToNumber", NumberToNumber);
        else RegVar("length", ArrayLength, nullptr);
        frames_.pop_back();
    }
    frames_.clear();

    // A state becomes the main one only if gMain is empty at this point; later states leave the
    // holder in place.
    LuaState* expected = nullptr;
    gMain.compare_exchange_strong(expected, this);
}

LuaState::~LuaState() { Dispose(); }

LuaState* LuaState::Main() noexcept { return gMain.load(); }

LuaState* LuaState::Get(lua_State* L) {
    auto* state = dynamic_cast<LuaState*>(RawState::FromL(L));
    if (!state || !state->IsOpen()) throw corelib::InvalidOperationException("the State was Disposed");
    return state;
}

lua_State* LuaState::CheckedL() const {
    lua_State* L = this->L();
    if (!L) throw corelib::InvalidOperationException("the State was Disposed");
    return L;
}

lua_State* LuaState::EntryL() const {
    lua_State* L = IsOpen() ? Context()->Link()->EntryThread() : nullptr;
    if (!L) throw corelib::InvalidOperationException("the State was Disposed");
    return L;
}

// Scripts run in array order, so a later one can use globals set by an earlier one. CacheBootstrap
// comes after them because it looks up the globals they leave.
void LuaState::Start() {
    lua_State* L = CheckedL();
    for (size_t i = 0; i < kBootstrapScriptCount; ++i) {
        const BootstrapScript& s = kBootstrapScripts[i];
        StackGuard guard(L);
        RunChunk(L, s.text, s.size, s.name, 0);
    }
    CacheBootstrap();
    started_ = true;
}

void LuaState::CacheBootstrap() {
    lua_State* L = CheckedL();
    StackGuard guard(L);
    updateRef_ = GlobalRef(L, "Update");
    lateUpdateRef_ = GlobalRef(L, "LateUpdate");
    fixedUpdateRef_ = GlobalRef(L, "FixedUpdate");
    // The position is the value type's number: Vec3 is 1 and Rect is 13. The loop skips nullptr
    // slots, and the array needs an entry for every number below kValueTypeCount.
    const char* names[] = {nullptr, "Vec3", "Quat", "Vec2", "Color", "Vec4", nullptr, "Bounds",
                           nullptr, nullptr, nullptr, nullptr, nullptr, "Rect"};
    for (int t = 1; t < kValueTypeCount; ++t) {
        if (!names[t]) continue;
        Context()->SetValueTypeName(t, names[t]);
        Context()->SetValueTypeClass(t, GlobalRef(L, names[t]));
    }
    Context()->SetValueTypeName(static_cast<int>(ValueType::Int64), "Int64");
    Context()->SetValueTypeName(static_cast<int>(ValueType::UInt64), "UInt64");
    PushGlobalPath("Rect.New");
    Context()->rectNewRef = lua_isfunction(L, -1) ? luaL_ref(L, LUA_REGISTRYINDEX) : LUA_NOREF;
    PushGlobalPath("Rect.Get");
    Context()->rectGetRef = lua_isfunction(L, -1) ? luaL_ref(L, LUA_REGISTRYINDEX) : LUA_NOREF;
}

// disposing_ is set first, so a nested call, such as one from a destroy listener, returns at once.
// Listeners run after CloseNative and must not expect a usable state.
void LuaState::Dispose() {
    if (disposing_ || !IsOpen()) return;
    disposing_ = true;
    CloseNative();
    LuaState* self = this;
    // Clears gMain only if it holds this state, so disposing a secondary state leaves the main one
    // registered.
    gMain.compare_exchange_strong(self, nullptr);
    functionsByName_.clear();
    tablesByName_.clear();
    pathParts_.clear();
    lastPathName_ = nullptr;
    lastPathParts_ = nullptr;
    // Iterating over a copy lets a listener add or remove listeners. One removed during the loop
    // still runs when its turn comes.
    auto listeners = destroyListeners_;
    for (auto& [id, fn] : listeners) {
        if (fn) fn();
    }
    if (auto loader = ScriptLoader::Current()) loader->Dispose();
}

int LuaState::AddDestroyListener(std::function<void()> listener) {
    int id = nextListener_++;
    destroyListeners_.emplace_back(id, std::move(listener));
    return id;
}

void LuaState::RemoveDestroyListener(int id) {
    std::erase_if(destroyListeners_, [id](const auto& p) { return p.first == id; });
}

// With top 0, the handler is at 1 and the library's single result at 2; removing the handler
// leaves that result at 1 for the caller.
void LuaState::OpenLib(lua_CFunction open) {
    lua_State* L = CheckedL();
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, Context()->Link()->TracebackRef());
    lua_pushcfunction(L, open);
    ProtectedCall(L, top, 0, 1);
    lua_remove(L, top + 1);
}

// top is the height before the handler was pushed, so the handler must be at top + 1 with the
// function and arguments above it. Failure cuts the stack back to top; after success the caller
// still has to remove the handler.
void LuaState::ProtectedCall(lua_State* L, int top, int nargs, int nresults) {
    if (lua_pcall(L, nargs, nresults, top + 1) != 0) {
        ThrowCallError(L, top);
    }
}

// Splits a dotted name into registry references to its parts, so repeated lookups need not create
// the strings again: "Rect.New" gives two references, for "Rect" and "New". The returned vector is
// valid only until a later call empties the cache.
const std::vector<int>& LuaState::PathParts(std::string_view name) {
    if (lastPathName_ && *lastPathName_ == name) return *lastPathParts_;
    if (auto it = pathParts_.find(name); it != pathParts_.end()) {
        lastPathName_ = &it->first;
        lastPathParts_ = &it->second;
        return it->second;
    }
    lua_State* L = CheckedL();
    // Both pointers lead into pathParts_. They are reset before the cache may be emptied, or the
    // next call would compare against a destroyed key.
    lastPathName_ = nullptr;
    lastPathParts_ = nullptr;
    // At 1024 names the whole cache is dropped, after its registry references are given back.
    if (pathParts_.size() >= kMaxCachedPaths) {
        for (auto& [key, refs] : pathParts_)
            for (int ref : refs) luaL_unref(L, LUA_REGISTRYINDEX, ref);
        pathParts_.clear();
    }
    std::vector<int> refs;
    size_t start = 0;
    while (true) {
        size_t dot = name.find('.', start);
        std::string_view part = name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        lua_pushlstring(L, part.data(), part.size());
        refs.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    auto it = pathParts_.emplace(std::string(name), std::move(refs)).first;
    lastPathName_ = &it->first;
    lastPathParts_ = &it->second;
    return it->second;
}

void LuaState::PushGlobalPath(std::string_view name) { PushGlobalPath(CheckedL(), name); }

// Leaves one value on L: what the path leads to, or nil when a step on the way is not a table. The
// first part is read raw, so a metatable on the globals is not consulted for it.
void LuaState::PushGlobalPath(lua_State* L, std::string_view name) {
    const std::vector<int>& parts = PathParts(name);
    lua_rawgeti(L, LUA_REGISTRYINDEX, parts[0]);
    lua_rawget(L, LUA_GLOBALSINDEX);
    for (size_t i = 1; i < parts.size(); ++i) {
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        lua_rawgeti(L, LUA_REGISTRYINDEX, parts[i]);
        // lua_rawget consumes the key, so a copy is used and the original remains for the
        // metatable lookup.
        lua_pushvalue(L, -1);
        lua_rawget(L, -3);
        if (lua_isnil(L, -1)) {  // not a plain field: metatables apply
            lua_pop(L, 1);
            lua_gettable(L, -2);
        } else {
            lua_remove(L, -2);
        }
        lua_remove(L, -2);
    }
}

void LuaState::LogMissing(std::string_view name) {
    LogWarning("Lua function " + std::string(name) + " not exists");
}

// The name cache holds weak pointers and keeps no function alive. While a cached handle lives, it
// is returned with one more count, which the caller gives back with Dispose, and the global is not
// read again even if a script has reassigned it. A miss gives null and is not cached.
std::shared_ptr<LuaFunction> LuaState::GetFunction(const std::string& name, bool logMiss) {
    lua_State* L = CheckedL();
    StateEntry entry(Context()->Link().get());
    auto it = functionsByName_.find(name);
    if (it != functionsByName_.end()) {
        if (auto fn = it->second.lock(); fn && fn->IsAlive()) {
            fn->AddRef();
            return fn;
        }
        functionsByName_.erase(it);
    }
    StackGuard guard(L);
    PushGlobalPath(name);
    if (!lua_isfunction(L, -1)) {
        if (logMiss) LogMissing(name);
        return nullptr;
    }
    auto fn = Context()->ToFunction(L, -1);
    functionsByName_[name] = fn;
    return fn;
}

// Caches by name as GetFunction does, but builds the handle here: luaL_ref pops the table and the
// new reference goes to the handle.
std::shared_ptr<LuaTable> LuaState::GetTable(const std::string& name, bool logMiss) {
    lua_State* L = CheckedL();
    StateEntry entry(Context()->Link().get());
    auto it = tablesByName_.find(name);
    if (it != tablesByName_.end()) {
        if (auto t = it->second.lock(); t && t->IsAlive()) {
            t->AddRef();
            return t;
        }
        tablesByName_.erase(it);
    }
    StackGuard guard(L);
    PushGlobalPath(name);
    if (!lua_istable(L, -1)) {
        if (logMiss) LogWarning("Lua table " + name + " not exists");
        return nullptr;
    }
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    auto t = LuaTable::Make(Context()->Link(), ref);
    tablesByName_[name] = t;
    return t;
}

// The handler goes at top + 1, then require and the module name. The result is discarded, and a
// failure is rethrown after cleanup.
void LuaState::Require(const std::string& moduleName) {
    CheckedL();
    StateEntry entry(Context()->Link().get());
    lua_State* L = EntryL();
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, Context()->Link()->TracebackRef());
    lua_getglobal(L, "require");
    lua_pushlstring(L, moduleName.data(), moduleName.size());
    try {
        ProtectedCall(L, top, 1, 0);
    } catch (...) {
        // A module that failed keeps require's loading mark, and every later require would
        // fail with "loop or previous error loading module": drop it so a retry runs the module.
        lua_settop(L, top);
        // _LOADED is the registry table behind package.loaded. Storing nil removes the module's
        // entry, and the raw write runs no metamethod.
        lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
        if (lua_istable(L, -1)) {
            lua_pushlstring(L, moduleName.data(), moduleName.size());
            lua_pushnil(L);
            lua_rawset(L, -3);
        }
        lua_settop(L, top);
        throw;
    }
    lua_settop(L, top);
}

int LuaState::Collect() {
    if (!IsOpen()) return 0;
    StateEntry entry(Context()->Link().get());
    return Context()->Collect();
}
int LuaState::StepCollect() {
    if (!IsOpen()) return 0;
    StateEntry entry(Context()->Link().get());
    return Context()->Collect(kStepCollectCount);
}
// Runs a full cycle of Lua's own garbage collector, whereas Collect and StepCollect go through the
// context's Collect.
void LuaState::FullCollect() {
    if (!IsOpen()) return;
    StateEntry entry(Context()->Link().get());
    lua_gc(L(), LUA_GCCOLLECT, 0);
}

bool LuaState::Beat(int ref, int nargs, float a, float b) {
    CheckedL();
    StateEntry entry(Context()->Link().get());
    return CallBeat(ref, nargs, a, b);
}

bool LuaState::CallBeat(int ref, int nargs, float a, float b) {
    lua_State* L = CheckedL();
    lua_rawgeti(L, LUA_REGISTRYINDEX, Context()->Link()->TracebackRef());
    if (ref == LUA_NOREF) return false;
    const int handler = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    if (nargs > 0) lua_pushnumber(L, a);
    if (nargs > 1) lua_pushnumber(L, b);
    return lua_pcall(L, nargs, 0, handler) != 0;
}

bool LuaState::Update(float deltaTime, float unscaledDeltaTime) { return Beat(updateRef_, 2, deltaTime, unscaledDeltaTime); }
bool LuaState::LateUpdate() { return Beat(lateUpdateRef_, 0, 0, 0); }
bool LuaState::FixedUpdate(float fixedDeltaTime) { return Beat(fixedUpdateRef_, 1, fixedDeltaTime, 0); }

// ---- registration -------------------------------------------------------------------------

void LuaState::PushFrameTable(const Frame& f) const {
    lua_State* L = CheckedL();
    // LUA_NOREF marks the global frame, whose table is reached by pseudo-index and needs no
    // reference.
    if (f.tableRef == LUA_NOREF) lua_pushvalue(L, LUA_GLOBALSINDEX);
    else lua_rawgeti(L, LUA_REGISTRYINDEX, f.tableRef);
}

// Leaves the named table of the top frame on the stack. An existing table is reused, so a module
// can be opened again to add members; a field of another type is replaced by a new table.
void LuaState::OpenTable(const char* name) {
    lua_State* L = CheckedL();
    if (frames_.empty()) throw corelib::InvalidOperationException("no module is open");
    PushFrameTable(frames_.back());
    lua_getfield(L, -1, name);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, name);
    }
    lua_remove(L, -2);
}

// A null name opens the global table. A named module with no frame open first gets a global frame
// as parent, because OpenTable throws without one.
void LuaState::BeginModule(const char* name) {
    lua_State* L = CheckedL();
    if (!name) {
        frames_.push_back(Frame{LUA_NOREF, nullptr, nullptr});
        return;
    }
    if (frames_.empty()) frames_.push_back(Frame{LUA_NOREF, nullptr, nullptr});
    OpenTable(name);
    frames_.push_back(Frame{luaL_ref(L, LUA_REGISTRYINDEX), nullptr, nullptr});
}

void LuaState::EndModule() {
    if (frames_.empty()) throw corelib::InvalidOperationException("EndModule without BeginModule");
    Frame f = frames_.back();
    frames_.pop_back();
    // Only a named module's frame owns its reference. A class frame borrows classRef from its
    // ClassInfo, so releasing it here would break the class.
    if (f.tableRef != LUA_NOREF && !f.cls) luaL_unref(CheckedL(), LUA_REGISTRYINDEX, f.tableRef);
}

// A base class must be registered before its derived classes; void or the type itself is accepted
// without one. A type that is already registered is reopened, so new members join the same
// ClassInfo and the base argument is ignored.
ClassInfo* LuaState::BeginClass(const char* name, std::type_index type, std::type_index base) {
    lua_State* L = CheckedL();
    StateContext& ctx = *Context();
    if (auto* existing = const_cast<ClassInfo*>(ctx.FindClass(type)); existing && type != typeid(void)) {
        if (!frames_.empty()) {  // make it reachable by name here as well
            PushFrameTable(frames_.back());
            lua_getfield(L, -1, name);
            if (lua_isnil(L, -1)) {
                lua_rawgeti(L, LUA_REGISTRYINDEX, existing->classRef);
                lua_setfield(L, -3, name);
            }
            lua_pop(L, 2);
        }
        frames_.push_back(Frame{existing->classRef, existing, nullptr});
        return existing;
    }
    const ClassInfo* baseInfo = base == type ? nullptr : ctx.FindClass(base);
    if (!baseInfo && base != typeid(void) && base != type) {
        throw corelib::InvalidOperationException(std::string("base class of ") + name + " is not registered");
    }
    OpenTable(name);
    ClassInfo* cls = ctx.CreateClass(L, name, type, baseInfo, false);
    // Every class of engine objects derives from this one.
    if (type == typeid(torvex::Object)) cls->mainThreadOnly = true;
    frames_.push_back(Frame{cls->classRef, cls, nullptr});
    return cls;
}

void LuaState::EndClass() {
    if (frames_.empty() || !frames_.back().cls) throw corelib::InvalidOperationException("EndClass without BeginClass");
    frames_.pop_back();
}

void LuaState::BeginStaticLibs(const char* name) {
    lua_State* L = CheckedL();
    OpenTable(name);
    ClassInfo* cls = Context()->CreateClass(L, name, typeid(void), nullptr, true);
    frames_.push_back(Frame{cls->classRef, cls, nullptr});
}

void LuaState::EndStaticLibs() { EndClass(); }

// Searches from the innermost frame outwards, so a module opened inside a class still reports that
// class.
ClassInfo* LuaState::CurrentClass() const noexcept {
    for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
        if (it->cls) return it->cls;
    return nullptr;
}

void LuaState::BeginEnum(const char* name, std::type_index type) {
    lua_State* L = CheckedL();
    OpenTable(name);
    ClassInfo* cls = Context()->CreateClass(L, name, typeid(void), Context()->RootClass(), false);
    cls->isEnum = true;
    EnumInfo& info = Context()->AddEnum(type, name, cls);
    frames_.push_back(Frame{cls->classRef, cls, &info});
    lua_pushlightuserdata(L, &info);
    lua_pushcclosure(L, IntToEnum, 1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->classRef);
    // The closure was pushed first; moving the class table below it gives lua_setfield its value
    // on top.
    lua_insert(L, -2);
    lua_setfield(L, -2, "IntToEnum");
    lua_pushcfunction(L, EnumToInt);
    lua_setfield(L, -2, "ToInt");
    lua_pop(L, 1);
}

// Values are keyed by number and the first name wins: after A = 1 and B = 1, both Lua fields hold
// the same object, named A. An unnamed object in the slot is replaced.
void LuaState::RegEnumValue(const char* name, int32_t value) {
    lua_State* L = CheckedL();
    if (frames_.empty() || !frames_.back().enumInfo) throw corelib::InvalidOperationException("no enum is open");
    EnumInfo& info = *frames_.back().enumInfo;
    auto& slot = info.values[value];
    if (!slot || slot->Name().empty()) slot = std::make_shared<EnumValue>(&info, value, name);
    lua_rawgeti(L, LUA_REGISTRYINDEX, info.cls->classRef);
    Context()->Translator().Push(L, std::static_pointer_cast<corelib::Object>(slot), info.cls);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

void LuaState::EndEnum() {
    if (frames_.empty() || !frames_.back().enumInfo) throw corelib::InvalidOperationException("EndEnum without BeginEnum");
    frames_.pop_back();
}

void LuaState::RegFunction(const char* name, lua_CFunction fn) {
    lua_State* L = CheckedL();
    if (frames_.empty()) throw corelib::InvalidOperationException("no module is open");
    PushFrameTable(frames_.back());
    const ClassInfo* cls = frames_.back().cls;
    // Names starting with two underscores, such as "__eq", are registered unwrapped even in a
    // main-thread-only class.
    if (cls && cls->mainThreadOnly && std::string_view(name).substr(0, 2) != "__") {
        lua_pushcfunction(L, fn);
        lua_pushstring(L, (cls->name + "." + name + " can only be called from the main thread").c_str());
        lua_pushcclosure(L, MainThreadOnly, 2);
    } else {
        lua_pushcfunction(L, fn);
    }
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

// Accessors go into the class's separate get and set tables. A null getter stores nil and so
// leaves no entry, while a null setter stores false, which keeps the name present in the set
// table. Only the top frame counts, so a module opened inside the class makes this throw.
void LuaState::RegVar(const char* name, lua_CFunction get, lua_CFunction set) {
    lua_State* L = CheckedL();
    ClassInfo* cls = frames_.empty() ? nullptr : frames_.back().cls;
    if (!cls) throw corelib::InvalidOperationException(std::string("RegVar needs an open class: ") + name);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->getRef);
    if (get) lua_pushcfunction(L, get);
    else lua_pushnil(L);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->setRef);
    if (set) lua_pushcfunction(L, set);
    else lua_pushboolean(L, 0);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

void LuaState::RegConstant(const char* name, double value) {
    lua_State* L = CheckedL();
    if (frames_.empty()) throw corelib::InvalidOperationException("no module is open");
    PushFrameTable(frames_.back());
    // Lua numbers are doubles here, so integers beyond 2^53 may not be exact.
    lua_pushnumber(L, value);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

}  // namespace luart
