/*
 * Binds a native Lua state to its C++ bookkeeping and gives native classes their Lua behaviour. A
 * context stores its own address in the registry, so Of finds it from any coroutine. CreateClass
 * gives each class two metatables whose closures carry the ClassInfo and walk the base chain for
 * members, getters and setters. Function handles share a StateLink that can outlive the context:
 * releases that cannot touch the state at once are queued there and drained by Collect. Detach
 * cuts the link under its mutex, after which a release does nothing.
 */
#include "platform/lua/StateContext.h"

#include <optional>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/Log.h"
#include "platform/lua/Guard.h"
#include "platform/lua/LuaException.h"
#include "platform/lua/LuaFunction.h"
#include "platform/lua/ValueType.h"

namespace luart {

namespace {

// A closed context bumps the generation, so no thread keeps using a stale lookup.
std::atomic<uint64_t> gContextGeneration{1};
// One remembered Of() answer. It counts only while both L and the generation match, so closing any
// context makes the entries of all threads miss.
struct LookupCache {
    const lua_State* L = nullptr;
    StateContext* ctx = nullptr;
    uint64_t generation = 0;
};
thread_local LookupCache tLookup;

// Only the address matters: as a light userdata registry key it cannot collide with a string or
// with a luaL_ref number.
const char kContextKey = 0;

const ClassInfo* UpClass(lua_State* L) {
    return static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Pushes the member `key` (at keyIdx) of class c's own table; true when it is not nil.
bool RawMember(lua_State* L, const ClassInfo* c, int keyIdx) {
    // Raw access keeps the class table's own __index from running, so the caller's loop alone
    // decides the order of the base chain. The result replaces the table on the stack; a stored
    // false still counts as a member.
    lua_rawgeti(L, LUA_REGISTRYINDEX, c->classRef);
    lua_pushvalue(L, keyIdx);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (!lua_isnil(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

// The accessor of `key` in table ref `tableRef`: 1 = C function (pushed), 0 = marked
// read-only (false; nothing pushed), -1 = none.
int Accessor(lua_State* L, int tableRef, int keyIdx) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, tableRef);
    lua_pushvalue(L, keyIdx);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (lua_iscfunction(L, -1)) return 1;
    int kind = lua_isboolean(L, -1) ? 0 : -1;
    lua_pop(L, 1);
    return kind;
}

// Engine objects are used on the main thread only: a variable of such a class raises here.
void CheckThread(lua_State* L, const ClassInfo* c, int keyIdx) {
    // The flag and the name in the message come from the class that declares the variable, which
    // may be a base of the object's class.
    if (c->mainThreadOnly && !torvex::IsMainThread())
        luaL_error(L, "%s.%s can only be called from the main thread", c->name.c_str(), lua_tostring(L, keyIdx));
}

// obj.key: own members and variables, then the base chain.
int InstIndex(lua_State* L) {
    const ClassInfo* cls = UpClass(L);
    if (lua_type(L, 2) == LUA_TNUMBER) {
        // The nearest class with an indexer wins and gets the stack untouched as (obj, index).
        // With no indexer in the chain, a number key goes on to the ordinary member lookup.
        for (const ClassInfo* c = cls; c; c = c->base)
            if (c->indexGet) return c->indexGet(L);
    }
    for (const ClassInfo* c = cls; c; c = c->base) {
        // Within a class, plain members hide variables, and a derived class is searched completely
        // before its base.
        if (RawMember(L, c, 2)) return 1;
        if (Accessor(L, c->getRef, 2) == 1) {
            CheckThread(L, c, 2);
            // The getter is called as a plain C function in this same frame, with only obj left on
            // the stack. Its upvalue 1 is therefore this closure's ClassInfo, so a getter cannot
            // rely on upvalues of its own.
            lua_CFunction getter = lua_tocfunction(L, -1);
            lua_settop(L, 1);
            return getter(L);
        }
    }
    lua_pushnil(L);
    return 1;
}

// obj.key = v: the setter along the base chain, called with (obj, v).
int InstNewIndex(lua_State* L) {
    const ClassInfo* cls = UpClass(L);
    if (lua_type(L, 2) == LUA_TNUMBER) {
        for (const ClassInfo* c = cls; c; c = c->base)
            if (c->indexSet) return c->indexSet(L);
    }
    for (const ClassInfo* c = cls; c; c = c->base) {
        // The first class that has an entry decides: a read-only mark in a derived class stops the
        // search even if a base has a setter for the same key.
        int kind = Accessor(L, c->setRef, 2);
        if (kind == 1) {
            CheckThread(L, c, 2);
            lua_CFunction setter = lua_tocfunction(L, -1);
            lua_pop(L, 1);
            // Dropping the key turns (obj, key, v) into the (obj, v) the setter expects.
            lua_remove(L, 2);
            return setter(L);
        }
        if (kind == 0) return luaL_error(L, "the variable '%s.%s' is read-only", c->name.c_str(), lua_tostring(L, 2));
    }
    return luaL_error(L, "field or property '%s' does not exist in '%s'", lua_tostring(L, 2), cls->name.c_str());
}

// Class.key: members of the bases, static variables (getter called with no arguments).
int StaticIndex(lua_State* L) {
    const ClassInfo* cls = UpClass(L);
    for (const ClassInfo* c = cls; c; c = c->base) {
        // Lua calls __index only after the raw lookup in the class table itself has failed, so the
        // members of cls need no second look.
        if (c != cls && RawMember(L, c, 2)) return 1;
        if (Accessor(L, c->getRef, 2) == 1) {
            CheckThread(L, c, 2);
            lua_CFunction getter = lua_tocfunction(L, -1);
            lua_settop(L, 0);
            return getter(L);
        }
    }
    lua_pushnil(L);
    return 1;
}

// Class.key = v: a static variable's setter called with (v); else a plain field.
int StaticNewIndex(lua_State* L) {
    const ClassInfo* cls = UpClass(L);
    for (const ClassInfo* c = cls; c; c = c->base) {
        int kind = Accessor(L, c->setRef, 2);
        if (kind == 1) {
            CheckThread(L, c, 2);
            lua_CFunction setter = lua_tocfunction(L, -1);
            lua_pop(L, 1);
            // Removes the table and then the key, which has moved to slot 1, leaving just v.
            lua_remove(L, 1);
            lua_remove(L, 1);
            return setter(L);
        }
        if (kind == 0) return luaL_error(L, "the variable '%s.%s' is read-only", c->name.c_str(), lua_tostring(L, 2));
    }
    // A raw write, since a normal assignment would call this metamethod again. Instances see the
    // new field too, because InstIndex reads the same class table.
    lua_rawset(L, 1);
    return 0;
}

// Compares native identity, not the userdata: two userdata of one object are equal, and so are two
// operands for which Get gives nullptr.
int EqualsBody(lua_State* L) {
    CheckArgsCount(L, 2);
    StateContext& ctx = StateContext::Require(L);
    corelib::Object* a = ctx.Translator().Get(L, 1);
    corelib::Object* b = ctx.Translator().Get(L, 2);
    lua_pushboolean(L, a == b);
    return 1;
}

// Uses the object's own text when there is one. Without an object, a userdata that held an engine
// object prints "null" and other ones print their class name.
int ToStringBody(lua_State* L) {
    StateContext& ctx = StateContext::Require(L);
    if (corelib::Object* obj = ctx.Translator().Get(L, 1)) {
        std::string text = obj->ToString();
        lua_pushlstring(L, text.data(), text.size());
    } else if (ctx.Translator().HoldsEngineObject(L, 1)) {
        lua_pushliteral(L, "null");
    } else {
        const ClassInfo* cls = ObjectTranslator::ClassAt(L, 1);
        lua_pushstring(L, cls ? cls->name.c_str() : "null");
    }
    return 1;
}

}  // namespace

// The bodies can throw C++ exceptions, for example from Require, so they are registered through
// Guarded and not directly.
int ObjectEquals(lua_State* L) { return Guarded(L, EqualsBody); }
int ObjectToString(lua_State* L) { return Guarded(L, ToStringBody); }

// ---- StateLink ------------------------------------------------------------------------------

void StateLink::ReleaseRef(int ref) {
    // Another thread inside the state (a coroutine run on the pool) must not see the registry
    // change under it: then the release waits for the next Collect().
    std::optional<TryStateEntry> entry;
    // The entry is attempted before mutex_ is taken and, being declared first, is left only after
    // the mutex is released. Other threads skip the attempt and always queue.
    if (OnOwnerThread()) entry.emplace(this);
    std::lock_guard lock(mutex_);
    StateContext* ctx = ctx_.load();
    if (!ctx) return;  // the references died with the state
    if (entry && *entry) ctx->UnrefNow(ref);
    else {
        // The list and the flag change under one lock, so a drain running at the same time cannot
        // clear the flag and miss this ref.
        pending_.push_back(ref);
        hasPending_.store(true, std::memory_order_release);
    }
}

lua_State* StateLink::EntryThread() const noexcept {
    lua_State* main = L_.load(std::memory_order_acquire);
    lua_State* current = CurrentLuaThread();
    if (!main || !current || current == main) return main;
    StateContext* ctx = ctx_.load(std::memory_order_acquire);
    // The running coroutine may belong to a different state; then its stack must not be used and
    // the main thread is the answer.
    return ctx && StateContext::Of(current) == ctx ? current : main;
}

size_t StateLink::PendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

// The table holds raw pointers, so a handle has to be forgotten before its memory goes. Locking
// the weak pointer gives nullptr for a handle whose last owner is already gone.
std::shared_ptr<LuaFunction> StateLink::FindFunction(int ref) {
    std::lock_guard lock(mutex_);
    auto it = functions_.find(ref);
    if (it == functions_.end()) return nullptr;
    return std::static_pointer_cast<LuaFunction>(it->second->weak_from_this().lock());
}

void StateLink::AddFunction(int ref, LuaFunction* handle) {
    std::lock_guard lock(mutex_);
    functions_[ref] = handle;
}

// The handle is compared because registry numbers are reused: if ref 12 was freed and given to a
// new handle, a late call for the old one must leave the new entry alone.
void StateLink::ForgetFunction(int ref, const LuaFunction* handle) {
    std::lock_guard lock(mutex_);
    auto it = functions_.find(ref);
    if (it != functions_.end() && it->second == handle) functions_.erase(it);
}

// ---- StateContext ---------------------------------------------------------------------------

StateContext::StateContext(lua_State* L, RawState* owner, bool deferRelease)
    : L_(L), owner_(owner), translator_(L, deferRelease), link_(std::make_shared<StateLink>()) {
    link_->ctx_ = this;
    link_->L_ = L;
    // The constructing thread becomes the owner; only there can ReleaseRef free a reference
    // immediately.
    link_->owner_ = std::this_thread::get_id();
    lua_pushlightuserdata(L, const_cast<char*>(&kContextKey));
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, Traceback);
    tracebackRef_ = luaL_ref(L, LUA_REGISTRYINDEX);
    link_->tracebackRef_ = tracebackRef_;
    // Some Lua versions call __eq across two metatables only when both hold the same function
    // value, so a single copy is kept and shared by every class.
    lua_pushcfunction(L, ObjectEquals);
    eqRef_ = luaL_ref(L, LUA_REGISTRYINDEX);
    // The table has strong keys: an entry keeps its function alive until UnrefNow removes it.
    lua_newtable(L);
    fnRefs_ = luaL_ref(L, LUA_REGISTRYINDEX);
    valueTypeNames_.resize(kValueTypeCount);
}

StateContext::~StateContext() { Detach(); }

void StateContext::Detach() {
    // Makes every thread's cached lookup stale before the link and the translator are emptied.
    gContextGeneration.fetch_add(1, std::memory_order_acq_rel);
    {
        std::lock_guard lock(link_->mutex_);
        link_->ctx_ = nullptr;
        link_->L_ = nullptr;
        // Queued references are dropped without luaL_unref, as they go away with the registry of
        // the state.
        link_->pending_.clear();
        link_->hasPending_.store(false, std::memory_order_release);
        link_->functions_.clear();
    }
    translator_.Clear();
}

StateContext* StateContext::Of(lua_State* L) {
    if (!L) return nullptr;
    // Read before the registry lookup: if a context closes in between, the result is cached under
    // the old number and misses next time.
    const uint64_t generation = gContextGeneration.load(std::memory_order_acquire);
    if (tLookup.L == L && tLookup.generation == generation) return tLookup.ctx;
    lua_pushlightuserdata(L, const_cast<char*>(&kContextKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* ctx = static_cast<StateContext*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    // Only a state's main thread is cached: its address is not reused while the state lives.
    if (ctx && ctx->L_ == L) tLookup = LookupCache{L, ctx, generation};
    return ctx;
}

StateContext& StateContext::Require(lua_State* L) {
    StateContext* ctx = Of(L);
    if (!ctx) throw corelib::InvalidOperationException("the State was Disposed");
    return *ctx;
}

// Expects the class table on top of the stack and leaves the stack without it. The base must
// already be set up, since its mainThreadOnly flag is copied here once and later changes to it do
// not reach this class.
ClassInfo* StateContext::CreateClass(lua_State* L, const std::string& name, std::type_index type,
                                     const ClassInfo* base, bool isStatic) {
    // A deque does not move its elements when it grows at the end, so the address of ci can be
    // kept in closures, metatables and maps.
    ClassInfo& ci = classes_.emplace_back();
    ci.name = name;
    // Ids start at 1, because the size is taken after the insertion; 0 stays free to mean a
    // userdata that is not ours.
    ci.id = static_cast<int>(classes_.size());
    ci.base = base;
    ci.type = type;
    ci.isStatic = isStatic;
    ci.mainThreadOnly = base && base->mainThreadOnly;
    void* up = &ci;

    // Class table (on top): its metatable serves static variables and base members.
    int cls = lua_gettop(L);
    // A metatable the class table already has is extended, not replaced, so its other fields
    // survive.
    if (!lua_getmetatable(L, cls)) lua_newtable(L);
    lua_pushlightuserdata(L, up);
    lua_pushcclosure(L, StaticIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pushlightuserdata(L, up);
    lua_pushcclosure(L, StaticNewIndex, 1);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, cls);
    lua_newtable(L);
    ci.getRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_newtable(L);
    ci.setRef = luaL_ref(L, LUA_REGISTRYINDEX);
    ci.classRef = luaL_ref(L, LUA_REGISTRYINDEX);  // pops the class table

    // Instance metatable.
    lua_newtable(L);
    // Tags the metatable with its ClassInfo under an address key that script code cannot form as a
    // string.
    lua_pushlightuserdata(L, const_cast<char*>(&kClassKey));
    lua_pushlightuserdata(L, up);
    lua_rawset(L, -3);
    lua_pushlightuserdata(L, up);
    lua_pushcclosure(L, InstIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pushlightuserdata(L, up);
    lua_pushcclosure(L, InstNewIndex, 1);
    lua_setfield(L, -2, "__newindex");
    PushEq(L);
    lua_setfield(L, -2, "__eq");
    lua_pushcfunction(L, ObjectToString);
    lua_setfield(L, -2, "__tostring");
    // The finalizer holds a bare pointer to a member of this context, so the context must stay in
    // place as long as userdata of the class can be collected.
    lua_pushlightuserdata(L, &translator_);
    lua_pushcclosure(L, ObjectTranslator::Gc, 1);
    lua_setfield(L, -2, "__gc");
    lua_pushstring(L, name.c_str());
    lua_setfield(L, -2, "__name");
    ci.metaRef = luaL_ref(L, LUA_REGISTRYINDEX);

    // typeid(void) marks a class with no native type, which can then be found by name only.
    if (type != typeid(void)) byType_[type] = &ci;
    // A type that was cached with a fallback class may now have a class of its own.
    pushCache_.clear();
    return &ci;
}

const ClassInfo* StateContext::FindClass(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

const ClassInfo* StateContext::FindClassByName(const std::string& name) const {
    for (const ClassInfo& c : classes_)
        if (c.name == name) return &c;
    return nullptr;
}

// Tries the exact dynamic type, then the fallbacks in the order they were added, then the static
// type, and finally the root class, which is nullptr until SetRootClass is called.
const ClassInfo* StateContext::ClassFor(const corelib::Object& obj, std::type_index stat) {
    std::type_index dyn = typeid(obj);
    auto hit = pushCache_.find(dyn);
    if (hit != pushCache_.end()) return hit->second;
    const ClassInfo* cls = FindClass(dyn);
    for (auto it = fallbacks_.begin(); !cls && it != fallbacks_.end(); ++it)
        if (it->first(obj)) cls = it->second;
    if (cls) {
        pushCache_.emplace(dyn, cls);
        return cls;
    }
    // Not cached: this answer depends on the caller's static type, while the cache is keyed by the
    // dynamic type alone.
    cls = FindClass(stat);
    return cls ? cls : root_;
}

void StateContext::AddFallbackClass(bool (*accepts)(const corelib::Object&), const ClassInfo* cls) {
    fallbacks_.emplace_back(accepts, cls);
    pushCache_.clear();
}

EnumInfo* StateContext::FindEnum(std::type_index type) {
    auto it = enums_.find(type);
    return it == enums_.end() ? nullptr : it->second.get();
}

// Registering a type again updates the same EnumInfo, and the unique_ptr keeps its address when
// the map rehashes, so pointers from FindEnum stay valid.
EnumInfo& StateContext::AddEnum(std::type_index type, const std::string& name, const ClassInfo* cls) {
    auto& slot = enums_[type];
    if (!slot) slot = std::make_unique<EnumInfo>();
    slot->name = name;
    slot->type = type;
    slot->cls = cls;
    return *slot;
}

int StateContext::ValueTypeClass(int type) const noexcept {
    if (type < 0 || type >= static_cast<int>(valueTypeClasses_.size())) return LUA_NOREF;
    return valueTypeClasses_[type];
}

void StateContext::SetValueTypeClass(int type, int ref) {
    if (type < 0) return;
    // Gaps read as unset: setting type 5 in an empty vector makes six slots, with 0 to 4 holding
    // LUA_NOREF.
    if (type >= static_cast<int>(valueTypeClasses_.size())) valueTypeClasses_.resize(type + 1, LUA_NOREF);
    valueTypeClasses_[type] = ref;
}

// Returns a reference into the vector, which a later SetValueTypeName can invalidate by growing
// it.
const std::string& StateContext::ValueTypeName(int type) const {
    static const std::string empty;
    if (type < 0 || type >= static_cast<int>(valueTypeNames_.size())) return empty;
    return valueTypeNames_[type];
}

void StateContext::SetValueTypeName(int type, std::string name) {
    if (type < 0) return;
    if (type >= static_cast<int>(valueTypeNames_.size())) valueTypeNames_.resize(type + 1);
    valueTypeNames_[type] = std::move(name);
}

std::shared_ptr<LuaFunction> StateContext::ToFunction(lua_State* L, int idx) {
    if (!lua_isfunction(L, idx)) return nullptr;
    // Makes a relative index absolute before the pushes below shift it: with five values on the
    // stack, -1 becomes 5. Pseudo-indices stay as they are.
    idx = idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop(L) + idx + 1 : idx;
    lua_rawgeti(L, LUA_REGISTRYINDEX, fnRefs_);
    lua_pushvalue(L, idx);
    lua_rawget(L, -2);
    if (lua_isnumber(L, -1)) {
        int ref = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 2);
        // A number in the table does not prove a live handle, since its release may still be
        // queued. In that case a fresh reference is made below and overwrites the entry.
        if (auto existing = link_->FindFunction(ref); existing && existing->IsAlive()) {
            existing->AddRef();
            return existing;
        }
    } else {
        lua_pop(L, 2);
    }
    lua_pushvalue(L, idx);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_rawgeti(L, LUA_REGISTRYINDEX, fnRefs_);
    lua_pushvalue(L, idx);
    lua_pushinteger(L, ref);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    auto handle = LuaFunction::Make(link_, ref);
    link_->AddFunction(ref, handle.get());
    return handle;
}

// The caller must be allowed to touch the state, as this works on the main thread's stack.
// References to values other than functions skip the identity table.
void StateContext::UnrefNow(int ref) {
    lua_State* L = L_;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    if (lua_isfunction(L, -1)) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, fnRefs_);
        lua_pushvalue(L, -2);
        lua_rawget(L, -2);
        // The entry may already name a newer reference: if the function was re-registered as 15
        // while 12 waited in the queue, releasing 12 must keep the entry for 15.
        if (lua_tointeger(L, -1) == ref) {
            lua_pop(L, 1);
            lua_pushvalue(L, -2);
            lua_pushnil(L);
            lua_rawset(L, -3);
        } else {
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

int StateContext::DrainRefs() {
    if (!link_->hasPending_.load(std::memory_order_acquire)) return 0;
    std::lock_guard lock(link_->mutex_);
    // Cleared while holding the mutex, so a release that arrives during the drain waits and sets
    // the flag again afterwards.
    link_->hasPending_.store(false, std::memory_order_relaxed);
    int n = static_cast<int>(link_->pending_.size());
    for (int ref : link_->pending_) UnrefNow(ref);
    link_->pending_.clear();
    return n;
}

// The limit applies to objects only: queued references are all released first and are not part of
// the returned count.
int StateContext::CollectQueued(int max) {
    DrainRefs();
    return translator_.Collect(max);
}

}  // namespace luart
