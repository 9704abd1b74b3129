/*
 * Ties native objects to Lua userdata through a table of slots: a userdata stores just a slot
 * index, while the slot holds the pointer and the strong or weak reference. Push looks in
 * identity_ first and, on a miss, takes a slot and builds a userdata that a registry table
 * remembers. When Lua collects the userdata, Gc passes the slot to OnCollected, which frees it at
 * once or queues it for Collect. Freed slots are reused, so an index must not be kept once its
 * userdata has given it up.
 */
#include "platform/lua/ObjectTranslator.h"

namespace luart {

const char kClassKey = 0;

ObjectTranslator::ObjectTranslator(lua_State* L, bool deferRelease) : deferRelease_(deferRelease) {
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    // Weak values let the cache find a userdata without keeping it alive; strong ones would stop
    // the finaliser from running until the state closes.
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    cacheRef_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

ObjectTranslator::~ObjectTranslator() = default;

// Takes the head of the free list, or grows the vector when the list is empty (-1). If slot 2 and
// then slot 5 were freed, freeHead_ is 5 and its nextFree is 2, so the next two calls give 5 and
// 2. With no `strong`, the reference comes from the object itself.
int32_t ObjectTranslator::NewSlot(corelib::Object* obj, std::shared_ptr<corelib::Object> strong) {
    int32_t idx;
    if (freeHead_ >= 0) {
        idx = freeHead_;
        freeHead_ = slots_[idx].nextFree;
    } else {
        idx = static_cast<int32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[idx];
    s.used = true;
    s.raw = obj;
    s.engine = obj->IsEngineObject();
    if (s.engine) {
        s.weak = strong ? std::weak_ptr<corelib::Object>(strong) : obj->weak_from_this();
    } else {
        s.strong = strong ? std::move(strong) : obj->shared_from_this();
    }
    ++live_;
    return idx;
}

void ObjectTranslator::FreeSlot(int32_t slot) {
    Slot& s = slots_[slot];
    if (!s.used) return;
    auto it = identity_.find(s.raw);
    // The object may have been pushed again while this slot waited for release. If slot 3 is
    // queued and identity_ already says 7, freeing 3 must leave that entry alone.
    if (it != identity_.end() && it->second == slot) identity_.erase(it);
    // Moved to a local because a push from the destructor can grow slots_ and leave `s` dangling.
    std::shared_ptr<corelib::Object> drop = std::move(s.strong);
    s.weak.reset();
    s.raw = nullptr;
    s.used = false;
    s.engine = false;
    s.nextFree = freeHead_;
    freeHead_ = slot;
    --live_;
    drop.reset();  // after the slot is consistent: the destructor may push objects again
}

void ObjectTranslator::PushNewUserdata(lua_State* L, int32_t slot, const ClassInfo* cls) {
    auto* box = static_cast<UserdataBox*>(lua_newuserdata(L, sizeof(UserdataBox)));
    box->slot = slot;
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metaRef);
    lua_setmetatable(L, -2);
    if (slot >= 0) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, cacheRef_);
        lua_pushvalue(L, -2);
        // Slot 0 goes under key 1, matching Lua's array base; PushCached must use the same offset.
        lua_rawseti(L, -2, slot + 1);
        lua_pop(L, 1);
    }
}

bool ObjectTranslator::PushCached(lua_State* L, corelib::Object* obj) {
    auto it = identity_.find(obj);
    if (it == identity_.end()) return false;
    const Slot& s = slots_[it->second];
    // Only engine slots need this test: a plain object is kept alive by its slot, so its address
    // cannot be reused while the entry stands.
    if (s.engine && s.weak.expired()) {
        identity_.erase(it);  // an older object at the same address
        return false;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, cacheRef_);
    lua_rawgeti(L, -1, it->second + 1);
    lua_remove(L, -2);
    if (!lua_isnil(L, -1)) return true;
    lua_pop(L, 1);  // collected, its slot waits for release
    return false;
}

void ObjectTranslator::Push(lua_State* L, corelib::Object* obj, const ClassInfo* cls) {
    if (!obj || !obj->IsAlive()) {
        lua_pushnil(L);
        return;
    }
    if (PushCached(L, obj)) return;
    int32_t slot = NewSlot(obj, nullptr);
    // Replaces the entry of an earlier slot whose userdata is collected but whose release is still
    // pending.
    identity_[obj] = slot;
    PushNewUserdata(L, slot, cls);
}

void ObjectTranslator::Push(lua_State* L, const std::shared_ptr<corelib::Object>& obj, const ClassInfo* cls) {
    if (!obj || !obj->IsAlive()) {
        lua_pushnil(L);
        return;
    }
    if (PushCached(L, obj.get())) return;
    int32_t slot = NewSlot(obj.get(), obj);
    identity_[obj.get()] = slot;
    PushNewUserdata(L, slot, cls);
}

void ObjectTranslator::PushEmpty(lua_State* L, const ClassInfo* cls) { PushNewUserdata(L, -1, cls); }

const ClassInfo* ObjectTranslator::ClassAt(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA || !lua_getmetatable(L, idx)) return nullptr;
    lua_pushlightuserdata(L, const_cast<char*>(&kClassKey));
    // A raw read skips metamethods. Userdata without the key gives nil, which lua_touserdata turns
    // into nullptr.
    lua_rawget(L, -2);
    auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    return cls;
}

int32_t ObjectTranslator::SlotAt(lua_State* L, int idx) {
    // The class test must come first: the memory of a foreign userdata is not a UserdataBox.
    if (!ClassAt(L, idx)) return -1;
    return static_cast<const UserdataBox*>(lua_touserdata(L, idx))->slot;
}

corelib::Object* ObjectTranslator::GetRaw(lua_State* L, int idx) const {
    int32_t slot = SlotAt(L, idx);
    if (slot < 0 || slot >= static_cast<int32_t>(slots_.size())) return nullptr;
    const Slot& s = slots_[slot];
    if (!s.used) return nullptr;
    // Once the weak reference has expired, `raw` dangles and must not be returned.
    if (s.engine && s.weak.expired()) return nullptr;
    return s.raw;
}

corelib::Object* ObjectTranslator::Get(lua_State* L, int idx) const {
    corelib::Object* obj = GetRaw(L, idx);
    return obj && obj->IsAlive() ? obj : nullptr;
}

std::shared_ptr<corelib::Object> ObjectTranslator::GetShared(lua_State* L, int idx) const {
    int32_t slot = SlotAt(L, idx);
    if (slot < 0 || slot >= static_cast<int32_t>(slots_.size())) return nullptr;
    const Slot& s = slots_[slot];
    if (!s.used) return nullptr;
    std::shared_ptr<corelib::Object> obj = s.engine ? s.weak.lock() : s.strong;
    return obj && obj->IsAlive() ? obj : nullptr;
}

bool ObjectTranslator::HoldsEngineObject(lua_State* L, int idx) const {
    int32_t slot = SlotAt(L, idx);
    return slot >= 0 && slot < static_cast<int32_t>(slots_.size()) && slots_[slot].used && slots_[slot].engine;
}

void ObjectTranslator::OnCollected(int32_t slot) {
    if (slot < 0 || slot >= static_cast<int32_t>(slots_.size())) return;
    if (deferRelease_) collected_.push_back(slot);
    else FreeSlot(slot);
}

int ObjectTranslator::Gc(lua_State* L) {
    auto* self = static_cast<ObjectTranslator*>(lua_touserdata(L, lua_upvalueindex(1)));
    auto* box = static_cast<UserdataBox*>(lua_touserdata(L, 1));
    if (self && box && box->slot >= 0) {
        const int32_t slot = box->slot;
        // Cleared before the hand-over so that a second finaliser call cannot free a slot that has
        // a new owner.
        box->slot = -1;
        self->OnCollected(slot);
    }
    return 0;
}

int ObjectTranslator::Collect(int max) {
    int n = 0;
    while (n < max && !collected_.empty()) {
        int32_t slot = collected_.back();
        // Popped before FreeSlot, since a destructor may run there. Work goes from the back: with
        // 4, 9, 1 queued, Collect(2) frees 1 and 9.
        collected_.pop_back();
        FreeSlot(slot);
        ++n;
    }
    return n;
}

bool ObjectTranslator::Release(lua_State* L, int idx) {
    int32_t slot = SlotAt(L, idx);
    if (slot < 0) return false;
    static_cast<UserdataBox*>(lua_touserdata(L, idx))->slot = -1;
    FreeSlot(slot);
    return true;
}

void ObjectTranslator::Clear() {
    std::vector<Slot> drop;
    // The objects die when `drop` leaves scope, after the other members are reset, so their
    // destructors meet an empty translator. Later finalisers fail the range test in OnCollected.
    drop.swap(slots_);
    identity_.clear();
    collected_.clear();
    freeHead_ = -1;
    live_ = 0;
    cacheRef_ = LUA_NOREF;
}

}  // namespace luart
