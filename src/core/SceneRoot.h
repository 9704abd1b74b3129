#pragma once
// Marks the root object of a scene. No fields, no behaviour.

#include "platform/engine/ScriptComponent.h"

namespace vask {

class SceneRoot : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();  // defined with the core's registration
};

}  // namespace vask
