#pragma once
// Marks a page object in scenes and templates. No fields, no behaviour.

#include "platform/engine/ScriptComponent.h"

namespace vask {

class Page : public torvex::ScriptComponent {};

}  // namespace vask
