#pragma once
// Lua functions grafted onto the classes of scene objects and components: finding, adding and
// destroying components, and reaching the tables of Lua-bound components
// (`obj:GetCmp("Name")`, `cmp.luaCmp`). The scene-object and component classes run Register
// while they are open; the component class also runs RegisterCmp.
//
// The functions that collect an object's components share one list (CmpList) instead of making
// one per call. Main thread only.

#include <cstdint>
#include <vector>

#include "platform/corelib/Type.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/lua/LuaState.h"

namespace vask {

class LuaCmpExtend {
public:
    static void Register(luart::LuaState& state);
    static void RegisterCmp(luart::LuaState& state);
    // The hierarchy, layer, activity and local-transform members (part of the two above).
    static void RegisterHierarchy(luart::LuaState& state);
    static void RegisterCmpHierarchy(luart::LuaState& state);
    // The Lua button class of the input layer, found by its name once registered; else null.
    static const corelib::Type* LuaButtonType();

    // The shared list of components. Every fill and clear changes its version, so a walk that
    // calls Lua can tell that its list was refilled or cleared under it.
    class CmpList {
    public:
        static constexpr size_t kCapacity = 8;
        CmpList() { items_.reserve(kCapacity); }
        // The components of `go` that are instances of `type` (all of them for null), in
        // component order.
        void Fill(const torvex::SceneObject& go, const corelib::Type* type);
        void Clear() noexcept {
            items_.clear();
            ++version_;
        }
        const std::vector<torvex::Ref<torvex::Component>>& Items() const noexcept { return items_; }
        uint64_t Version() const noexcept { return version_; }
        size_t Capacity() const noexcept { return items_.capacity(); }

    private:
        std::vector<torvex::Ref<torvex::Component>> items_;
        uint64_t version_ = 0;
    };
    static CmpList& List();
};

}  // namespace vask
