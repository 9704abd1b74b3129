#include "core/CoreLibrary.h"

#include "core/AudioManager.h"
#include "core/CoreModule.h"
#include "core/ModuleStart.h"
#include "core/ThreadManager.h"

namespace vask {

void CoreLibrary::Register() {
    ModuleStart::Set("ThreadManager", ModuleStart::THREAD_MANAGER, [] { CoreModule<ThreadManager>::Init(); });
    ModuleStart::Set("AudioManager", ModuleStart::AUDIO_MANAGER, [] { CoreModule<AudioManager>::Init(); });
}

}  // namespace vask
