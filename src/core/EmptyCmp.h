#pragma once
// A host on which other code runs per-frame routines. No fields, no behaviour.

#include "platform/engine/ScriptComponent.h"

namespace vask {

class EmptyCmp : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();  // defined with the core's registration
};

}  // namespace vask
