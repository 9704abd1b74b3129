#pragma once
// A host on which other code runs per-frame routines. No fields, no behaviour.

#include "platform/engine/ScriptComponent.h"

namespace vask {

class EmptyCmp : public torvex::ScriptComponent {};

}  // namespace vask
