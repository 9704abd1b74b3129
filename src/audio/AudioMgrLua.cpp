// The Lua class "AudioMgr": functions on the registered instance that pick their form by the
// count and kinds of their arguments, and the variable "volumeScale" of a component.

#include "audio/AudioMgr.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/lua/Binder.h"
#include "platform/lua/Overload.h"

namespace vask {

namespace {

using Source = AudioMgr::Source;
using torvex::AudioSource;

constexpr const char* kPlayAudio = "AudioMgr.PlayAudio";
constexpr const char* kPlayEffect = "AudioMgr.PlayAudioEffect";

// The readers below take a 1-based stack position. Callers test the argument kinds with MatchArgs
// first where a function has several forms.
AudioMgr::Name NameAt(lua_State* L, int pos) { return luart::CheckString(L, pos); }
float FloatAt(lua_State* L, int pos) { return luart::CheckFloat(L, pos); }
bool BoolAt(lua_State* L, int pos) { return luart::CheckBoolean(L, pos); }
// Wraps the checked object in a handle, the form in which the player's methods take a source.
Source SourceAt(lua_State* L, int pos) { return Source(luart::CheckObject<AudioSource>(L, pos)); }

int PushSource(lua_State* L, const Source& s) {
    luart::PushResult(L, s);
    // The return value of a Lua function is its number of results, so one value is handed to the
    // script even when the source is empty.
    return 1;
}

VASK_LUA_FN(LPlayBGM) {
    const int n = lua_gettop(L);
    // The count is tested before the kinds, so each form accepts exactly its own number of
    // arguments. Without a volume, PlayBGM uses the volume scale.
    if (n == 2 && luart::MatchArgs<std::string, bool>(L, 1)) {
        AudioMgr::Instance().PlayBGM(NameAt(L, 1), BoolAt(L, 2));
    } else if (n == 3 && luart::MatchArgs<std::string, float, bool>(L, 1)) {
        AudioMgr::Instance().PlayBGM(NameAt(L, 1), FloatAt(L, 2), BoolAt(L, 3));
    } else {
        luart::ThrowArgError(L, kPlayAudio);
    }
    return 0;
}

VASK_LUA_FN(LStopBGM) {
    (void)L;
    AudioMgr::Instance().StopBGM();
    return 0;
}

VASK_LUA_FN(LPlayAudio) {
    using luart::MatchArgs;
    // Fetched before the arguments are looked at, so a missing instance is reported ahead of a
    // wrong argument list.
    AudioMgr& m = AudioMgr::Instance();
    switch (lua_gettop(L)) {
        case 1:
            // The forms that start with a source return nothing to the script, since it already
            // holds that source. The forms that start with a name return the source that was
            // chosen.
            if (MatchArgs<AudioSource>(L, 1)) {
                AudioMgr::PlayAudio(SourceAt(L, 1));
                return 0;
            }
            break;
        case 2:
            if (MatchArgs<AudioSource, float>(L, 1)) {
                AudioMgr::PlayAudio(SourceAt(L, 1), FloatAt(L, 2));
                return 0;
            }
            if (MatchArgs<std::string, bool>(L, 1)) return PushSource(L, m.PlayAudio(NameAt(L, 1), BoolAt(L, 2)));
            break;
        case 3:
            // Both forms here have three arguments, so the kind of the first one decides: ("x",
            // 0.5, true) picks a free source, while (source, "x", true) plays on the given one.
            if (MatchArgs<std::string, float, bool>(L, 1))
                return PushSource(L, m.PlayAudio(NameAt(L, 1), FloatAt(L, 2), BoolAt(L, 3)));
            if (MatchArgs<AudioSource, std::string, bool>(L, 1)) {
                m.PlayAudio(SourceAt(L, 1), NameAt(L, 2), BoolAt(L, 3));
                return 0;
            }
            break;
        case 4:
            if (MatchArgs<AudioSource, std::string, float, bool>(L, 1)) {
                m.PlayAudio(SourceAt(L, 1), NameAt(L, 2), FloatAt(L, 3), BoolAt(L, 4));
                return 0;
            }
            break;
        default: break;
    }
    luart::ThrowArgError(L, kPlayAudio);
}

VASK_LUA_FN(LPlayAudioEffect) {
    const int n = lua_gettop(L);
    if (n == 1 && luart::MatchArgs<std::string>(L, 1)) {
        AudioMgr::Instance().PlayAudioEffect(NameAt(L, 1), 1.0f);
    } else if (n == 2 && luart::MatchArgs<std::string, float>(L, 1)) {
        AudioMgr::Instance().PlayAudioEffect(NameAt(L, 1), FloatAt(L, 2));
    } else {
        luart::ThrowArgError(L, kPlayEffect);
    }
    return 0;
}

VASK_LUA_FN(LGetAudioEffectLoop) {
    const int n = lua_gettop(L);
    // No argument becomes an empty name, which lends the next pooled source unchanged; the 1.0 is
    // not applied in that case.
    if (n == 0) return PushSource(L, AudioMgr::Instance().GetAudioEffectLoop(std::nullopt, 1.0f));
    if (n == 1 && luart::MatchArgs<std::string>(L, 1))
        return PushSource(L, AudioMgr::Instance().GetAudioEffectLoop(NameAt(L, 1), 1.0f));
    if (n == 2 && luart::MatchArgs<std::string, float>(L, 1))
        return PushSource(L, AudioMgr::Instance().GetAudioEffectLoop(NameAt(L, 1), FloatAt(L, 2)));
    luart::ThrowArgError(L, kPlayEffect);
}

// The functions of one source argument.
template <void (*Fn)(AudioMgr&, const Source&)>
int OnSource(lua_State* L) {
    // Fn is a template argument and not a capture, so each use of OnSource is a plain function
    // with its own address, as the registration below requires.
    return luart::Guarded(L, [](lua_State* s) {
        luart::CheckArgsCount(s, 1);
        AudioMgr& m = AudioMgr::Instance();
        Fn(m, SourceAt(s, 1));
        return 0;
    });
}
// These adapters give member and static functions the same signature, so OnSource can take any of
// them.
void StopLoop(AudioMgr& m, const Source& s) { m.StopAudioLoop(s); }
void Stop(AudioMgr& m, const Source& s) { m.StopAudio(s); }
void Pause(AudioMgr&, const Source& s) { AudioMgr::PauseAudio(s); }
void PauseLoop(AudioMgr&, const Source& s) { AudioMgr::PauseAudioLoop(s); }
void Resume(AudioMgr&, const Source& s) { AudioMgr::ResumeAudio(s); }

VASK_LUA_FN(LMute) {
    AudioMgr& m = AudioMgr::Instance();
    // The flag is passed on unchanged, so Mute(true) from a script lets sounds play and
    // Mute(false) refuses them.
    m.SetIsMute(BoolAt(L, 1));
    return 0;
}

VASK_LUA_FN(LGetVolumeScale) {
    // The variable is read from the component the script holds, not from the registered instance
    // that the functions above use.
    lua_pushnumber(L, bind::Self<AudioMgr>(L, "volumeScale").VolumeScale());
    return 1;
}

VASK_LUA_FN(LSetVolumeScale) {
    AudioMgr& self = bind::Self<AudioMgr>(L, "volumeScale");
    self.SetVolumeScale(FloatAt(L, bind::SetterValue(L)));
    return 0;
}

}  // namespace

// Has to run before scripts use the class. The functions are registered raw because they sort out
// their own arguments.
void AudioMgr::Register(luart::LuaState& state) {
    state.BeginModule(nullptr);
    bind::BindClass<"AudioMgr", AudioMgr, torvex::Component>(state)
        .Raw("PlayBGM", LPlayBGM)
        .Raw("StopBGM", LStopBGM)
        .Raw("PlayAudio", LPlayAudio)
        .Raw("PlayAudioEffect", LPlayAudioEffect)
        .Raw("GetAudioEffectLoop", LGetAudioEffectLoop)
        .Raw("StopAudioEffectLoop", OnSource<&StopLoop>)
        .Raw("StopAudio", OnSource<&Stop>)
        .Raw("PauseAudio", OnSource<&Pause>)
        .Raw("PauseAudioLoop", OnSource<&PauseLoop>)
        .Raw("ResumeAudio", OnSource<&Resume>)
        .Raw("Mute", LMute)
        .RawVar("volumeScale", LGetVolumeScale, LSetVolumeScale)
        .End();
    state.EndModule();
}

}  // namespace vask
