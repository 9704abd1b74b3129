#include "util/UtilLibrary.h"

namespace vask::util {

void UtilLibrary::Register() {}

}  // namespace vask::util
