#pragma once
// UIDepth forces a sorting order on its object once (at its start, and again through SetOrder or
// Setorder): in UI mode its canvas (added when missing, with a graphic ray caster) overrides the
// parent's sorting with `order`; otherwise every renderer on the object and its active
// descendants gets `order`. Later changes of the scene are not followed. Main thread only.

#include "platform/engine/ScriptComponent.h"

namespace luart {
class LuaState;
}

namespace vask {

class UIDepth : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    int order = 0;
    bool isUI = true;

    // order := `value`, then applied at once.
    void SetOrder(int value);
    // Applies the current order again.
    void Setorder();

    void Start() override { Setorder(); }

    // Opens the Lua class "UIDepth" (on the script component's class) with "SetOrder". No
    // registration step of the host calls it.
    static void Register(luart::LuaState& state);
};

}  // namespace vask
