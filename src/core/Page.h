#pragma once
// Marks a page object in scenes and templates. No fields, no behaviour.

#include "platform/engine/ScriptComponent.h"

namespace vask {

class Page : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();  // defined with the core's registration
};

}  // namespace vask
