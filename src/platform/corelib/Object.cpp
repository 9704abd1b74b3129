/*
 * Gives objects that don't override ToString one fixed default text.
 */
#include "platform/corelib/Object.h"

namespace corelib {

std::string Object::ToString() const { return "Object"; }

}  // namespace corelib
