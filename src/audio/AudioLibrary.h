#pragma once
// The audio library's registration: the root's "AudioManager" module start, the component
// classes (AudioManager, MoviePlayer, the effect-set classes, AudioMgr and the engine's
// VideoPlayer), and the Lua binders "AudioMgr" and "Audio", in that order. The player calls it
// from its list of libraries, the library's tests from their fixtures. Calling it again changes
// nothing.

namespace luart {
class LuaState;
}

namespace vask {

class AudioLibrary {
public:
    static void Register();
    // The binder: the Lua classes "AudioManager" (with "AudioManager.BgmMode") and "MoviePlayer".
    static void Bind(luart::LuaState& state);
    // The binder "AudioMgr": the AudioMgr component on the root object, registered as the
    // instance (its sound gate closed), and the Lua class "AudioMgr".
    static void StartAudioMgr(luart::LuaState& state);
};

}  // namespace vask
