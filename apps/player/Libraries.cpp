/*
 * Sets up what the game's scripts build on: the two device classes are installed first, then the
 * libraries, then the player's binder. It is one straight run of calls, which main makes before
 * Boot.
 */
#include "Libraries.h"

#include "PlayerBindings.h"
#include "assets/AssetsLibrary.h"
#include "audio/AudioLibrary.h"
#include "core/CoreLibrary.h"
#include "lua_host/LuaBinders.h"
#include "lua_host/LuaHostLibrary.h"
#include "lua_components/LuaComponentsLibrary.h"
#include "net/NetLibrary.h"
#include "platform/device/AndroidTool.h"
#include "platform/device/Sdk.h"
#include "ui_input/UiInputLibrary.h"
#include "ui_widgets/UiWidgetsLibrary.h"
#include "util/UtilLibrary.h"

namespace vask::player {

void RegisterLibraries() {
    device::AndroidTool::Install();
    device::Sdk::Install();
    util::UtilLibrary::Register();
    CoreLibrary::Register();
    AssetsLibrary::Register();
    LuaHostLibrary::Register();
    LuaComponentsLibrary::Register();
    UiWidgetsLibrary::Register();
    UiInputLibrary::Register();
    NetLibrary::Register();
    AudioLibrary::Register();
    // Only the function pointer is handed over here; BindPlayer does its work when it is called
    // with a LuaState.
    LuaBinders::Add("Player", LuaBinders::GAME, &BindPlayer);
}

}  // namespace vask::player
