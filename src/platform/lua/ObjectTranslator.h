#pragma once
// Userdata <-> native object. The same object pushes the same userdata (identity cache);
// engine objects are held weakly and read as none once destroyed; plain objects are held by
// shared_ptr until their userdata is collected and Collect() releases them.

#include <climits>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/corelib/Object.h"
#include "platform/lua/ClassInfo.h"
#include "platform/lua/LuaApi.h"

namespace luart {

// The payload of every userdata of this runtime.
struct UserdataBox {
    int32_t slot;  // -1: carries no object
};

// Light key under which every instance metatable stores its ClassInfo*.
extern const char kClassKey;

class ObjectTranslator {
public:
    // `deferRelease`: objects of collected userdata wait for Collect() (main state); otherwise
    // they are released by the finaliser itself (worker states).
    ObjectTranslator(lua_State* L, bool deferRelease);
    ~ObjectTranslator();
    ObjectTranslator(const ObjectTranslator&) = delete;
    ObjectTranslator& operator=(const ObjectTranslator&) = delete;

    // Pushes the userdata of `obj` as an instance of `cls`; nil for null or destroyed engine
    // objects. A plain object must be owned by a shared_ptr.
    void Push(lua_State* L, corelib::Object* obj, const ClassInfo* cls);
    void Push(lua_State* L, const std::shared_ptr<corelib::Object>& obj, const ClassInfo* cls);
    // Pushes the cached userdata of `obj`; false (nothing pushed) when there is none.
    bool PushCached(lua_State* L, corelib::Object* obj);
    // A userdata of `cls` that carries no object.
    void PushEmpty(lua_State* L, const ClassInfo* cls);

    // The class of the userdata at idx, or nullptr when it is not one of ours.
    static const ClassInfo* ClassAt(lua_State* L, int idx);
    // The object slot of our userdata at idx; -1 when it is not ours or carries none.
    static int32_t SlotAt(lua_State* L, int idx);

    // The live object the userdata at idx carries; nullptr for none, a destroyed engine
    // object or a value that is not our userdata.
    corelib::Object* Get(lua_State* L, int idx) const;
    std::shared_ptr<corelib::Object> GetShared(lua_State* L, int idx) const;
    // As Get, but a destroyed engine object is returned too (nullptr only when gone).
    corelib::Object* GetRaw(lua_State* L, int idx) const;
    // True when the userdata holds an engine object (alive or not).
    bool HoldsEngineObject(lua_State* L, int idx) const;

    // Finaliser of our userdata.
    static int Gc(lua_State* L);

    // Releases the objects of collected userdata, at most `max`; returns how many.
    int Collect(int max = INT_MAX);
    // Releases the native object of the userdata at idx now (the userdata then carries none).
    bool Release(lua_State* L, int idx);
    // Drops every object (the state is closing).
    void Clear();

    size_t LiveCount() const noexcept { return live_; }
    size_t PendingCount() const noexcept { return collected_.size(); }

private:
    struct Slot {
        std::shared_ptr<corelib::Object> strong;
        std::weak_ptr<corelib::Object> weak;
        corelib::Object* raw = nullptr;
        int32_t nextFree = -1;
        bool used = false;
        bool engine = false;
    };

    int32_t NewSlot(corelib::Object* obj, std::shared_ptr<corelib::Object> strong);
    void FreeSlot(int32_t slot);
    void PushNewUserdata(lua_State* L, int32_t slot, const ClassInfo* cls);
    void OnCollected(int32_t slot);

    std::vector<Slot> slots_;
    int32_t freeHead_ = -1;
    size_t live_ = 0;
    std::unordered_map<const corelib::Object*, int32_t> identity_;
    std::vector<int32_t> collected_;
    int cacheRef_ = LUA_NOREF;  // weak-valued table slot -> userdata
    bool deferRelease_;
};

}  // namespace luart
