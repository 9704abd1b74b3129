/*
 * Registers three component types with the engine's ComponentClasses, so that a single Register
 * call covers them together.
 */
#include "util/UtilLibrary.h"

#include "platform/engine/ComponentClasses.h"
#include "util/FollowComponents.h"

namespace vask::util {

void UtilLibrary::Register() {
    using torvex::ComponentClasses;
    ComponentClasses::Register<BindPosition>();
    ComponentClasses::Register<BindLocalPosition>();
    ComponentClasses::Register<LockEulerAngles>();
}

}  // namespace vask::util
