#include "audio/AudioLibrary.h"

#include "audio/AudioManager.h"
#include "audio/MoviePlayer.h"
#include "audio/SoeSet.h"
#include "audio/SoeSetPlayer.h"
#include "audio/UIButtonSoe.h"
#include "core/ModuleStart.h"
#include "lua_host/LuaBinders.h"
#include "platform/engine/ComponentClasses.h"

namespace vask {

void AudioLibrary::Register() {
    ModuleStart::Set("AudioManager", ModuleStart::AUDIO_MANAGER, [] { CoreModule<AudioManager>::Init(); });
    torvex::ComponentClasses::Register<AudioManager>();
    torvex::ComponentClasses::Register<torvex::VideoPlayer>();
    torvex::ComponentClasses::Register<MoviePlayer>();
    torvex::ComponentClasses::Register<SoeSetPlayer>();
    torvex::ComponentClasses::Register<UIButtonSoe>();
    torvex::DataObject::RegisterClass<SoeSet>();
    LuaBinders::Add("Audio", LuaBinders::AUDIO, &AudioLibrary::Bind);
}

}  // namespace vask
