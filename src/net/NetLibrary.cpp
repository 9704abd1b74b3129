#include "net/NetLibrary.h"

#include "lua_host/LuaBinders.h"
#include "net/NetBindings.h"
#include "net/WebDown.h"
#include "platform/engine/ComponentClasses.h"

namespace vask {

void NetLibrary::Register() {
    torvex::ComponentClasses::Register<WebDown>();
    LuaBinders::Add("Net", LuaBinders::NET, &BindNet);
}

}  // namespace vask
