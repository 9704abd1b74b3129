#include "audio/AudioLibrary.h"

#include "audio/AudioManager.h"
#include "core/ModuleStart.h"
#include "lua_host/LuaBinders.h"
#include "platform/engine/ComponentClasses.h"

namespace vask {

void AudioLibrary::Register() {
    ModuleStart::Set("AudioManager", ModuleStart::AUDIO_MANAGER, [] { CoreModule<AudioManager>::Init(); });
    torvex::ComponentClasses::Register<AudioManager>();
    LuaBinders::Add("Audio", LuaBinders::AUDIO, &AudioLibrary::Bind);
}

}  // namespace vask
