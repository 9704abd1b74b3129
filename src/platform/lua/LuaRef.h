#pragma once
// A counted registry reference to a Lua value, valid while its state is open. Handles may be
// dropped on any thread; their references then wait for the state's Collect().

#include <atomic>
#include <memory>
#include <string>

#include "platform/corelib/Object.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/StateContext.h"

namespace luart {

class LuaRef : public corelib::Object {
public:
    ~LuaRef() override;
    LuaRef(const LuaRef&) = delete;
    LuaRef& operator=(const LuaRef&) = delete;

    // The registry reference; LUA_NOREF once released.
    int GetReference() const noexcept { return ref_.load(std::memory_order_acquire); }
    // The reference is held and its state is open.
    bool IsAlive() const noexcept override {
        int ref = GetReference();
        return ref != LUA_NOREF && ref != LUA_REFNIL && link_->IsOpen();
    }
    int RefCount() const noexcept { return count_.load(); }
    void AddRef() noexcept { count_.fetch_add(1); }

    // Releases one count; the reference goes at 0.
    virtual void Dispose();
    // Releases one count; when the remaining count is at most `generation` the reference goes
    // whatever the count.
    void Dispose(int generation);

    // Pushes the referenced value (nil when not alive) onto L.
    void PushValue(lua_State* L) const;
    // The native main thread of the owning state, or nullptr once it is closed.
    lua_State* StateL() const { return link_->L(); }
    const std::shared_ptr<StateLink>& Link() const noexcept { return link_; }

protected:
    LuaRef(std::shared_ptr<StateLink> link, int ref) : link_(std::move(link)), ref_(ref) {}
    // Drops the reference (once).
    void ReleaseNow();
    // Called once when the reference is dropped, on the owner thread while the state is
    // open; the default releases it through the link.
    virtual void OnRelease(int ref);

    std::shared_ptr<StateLink> link_;

private:
    std::atomic<int> ref_;
    std::atomic<int> count_{1};
};

}  // namespace luart
