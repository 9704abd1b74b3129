/*
 * Hooks the audio code into the module starts, the class registries and the script host. Register
 * itself starts nothing: it hands over a lambda that starts AudioManager and two binders that take
 * the script state when they run. StartAudioMgr depends on the root object, on which the AudioMgr
 * component has to sit.
 */
#include "audio/AudioLibrary.h"

#include "audio/AudioManager.h"
#include "audio/AudioMgr.h"
#include "audio/MoviePlayer.h"
#include "audio/SoeSet.h"
#include "audio/SoeSetPlayer.h"
#include "audio/UIButtonSoe.h"
#include "core/Main.h"
#include "core/ModuleStart.h"
#include "lua_host/LuaBinders.h"
#include "platform/corelib/Exceptions.h"
#include "platform/engine/ComponentClasses.h"
#include "platform/engine/SceneObject.h"

namespace vask {

void AudioLibrary::Register() {
    ModuleStart::Set("AudioManager", ModuleStart::AUDIO_MANAGER, [] { CoreModule<AudioManager>::Init(); });
    torvex::ComponentClasses::Register<AudioManager>();
    torvex::ComponentClasses::Register<torvex::VideoPlayer>();
    torvex::ComponentClasses::Register<MoviePlayer>();
    torvex::ComponentClasses::Register<SoeSetPlayer>();
    torvex::ComponentClasses::Register<UIButtonSoe>();
    torvex::ComponentClasses::Register<AudioMgr>();
    torvex::DataObject::RegisterClass<SoeSet>();
    // First of the library's binders, so the scripts find the instance with its class.
    LuaBinders::Add("AudioMgr", LuaBinders::AUDIO, &AudioLibrary::StartAudioMgr);
    LuaBinders::Add("Audio", LuaBinders::AUDIO, &AudioLibrary::Bind);
}

void AudioLibrary::StartAudioMgr(luart::LuaState& state) {
    torvex::Ref<Main> root = Main::Instance();
    if (root) {
        // A later main state of the same run keeps the instance it has.
        torvex::Ref<AudioMgr> current = AudioMgr::instance();
        // An instance that sits on an object other than the current root counts as missing, so a
        // new component is added and registered in its place.
        if (!current || current->sceneObject() != root->sceneObject())
            root->sceneObject()->AddComponent<AudioMgr>()->RegisterInstance();
    }
    AudioMgr::Register(state);
    // Thrown last, so the script class is registered even when there is no root object.
    if (!root) throw corelib::InvalidOperationException("AudioMgr needs the root object to live on");
}

}  // namespace vask
