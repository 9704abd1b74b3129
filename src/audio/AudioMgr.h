#pragma once
// The game scripts' own audio player: one registered instance with a music source and an effect
// source on its object, clips played by asset name, looping sources lent to the scripts from a
// first-in-first-out pool, and music and loop fade-outs on scaled time. A sound gate (`isMute`,
// true lets sounds play) is closed from registration until the scripts open it; the music and the
// plays on a given source pass it. Main thread only.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/corelib/Type.h"
#include "platform/engine/Object.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/assets/AudioClip.h"
#include "platform/engine/audio/Audio.h"

namespace luart {
class LuaState;
}

namespace vask {

// Looping sources for the scripts, on the object of the registered AudioMgr; handed out oldest
// first and taken back at the end.
class AudioSourcePool {
public:
    using Source = torvex::Ref<torvex::AudioSource>;

    // Adds `initialSize` sources at once.
    explicit AudioSourcePool(int initialSize);

    std::deque<Source> pool;

    // A new source on the instance's object, appended to the pool.
    Source AlllocateInstance();
    // The first source of the pool (a new one when it is empty); sources destroyed meanwhile are
    // dropped.
    Source GetInstance();
    // Stops the source and appends it (a source already in the pool stays where it is).
    void ReleaseInstance(const Source& source);
    bool Holds(const torvex::AudioSource* source) const;
};

class AudioMgr : public torvex::ScriptComponent {
public:
    using Source = torvex::Ref<torvex::AudioSource>;
    using Clip = torvex::Ref<torvex::AudioClip>;
    using Name = std::optional<std::string>;

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // Volume per second of scaled time of the music fade-out and of the loop fade-out.
    static constexpr float BGM_FADE_SPEED = 3.0f;
    static constexpr float LOOP_FADE_SPEED = 5.0f;

    // The registered instance; none before RegisterInstance or once it is destroyed.
    static torvex::Ref<AudioMgr> instance() { return _instance; }
    // The registered instance, or an InvalidOperationException.
    static AudioMgr& Instance();

    std::vector<Source> asPool;
    Source bgm;
    Source effectAS;
    std::unique_ptr<AudioSourcePool> asp;
    std::vector<Clip> audioList;
    int32_t initAudioPrefabCount = 5;
    float tempVolume = 0.0f;
    bool isMute = false;
    float volumeScale = 1.0f;
    std::unordered_map<std::string, Clip> audioDic;

    // Makes this the instance: the music and effect sources, the gate closed, the loop pool.
    void RegisterInstance();
    // The Lua class "AudioMgr".
    static void Register(luart::LuaState& state);
    // Stops every fade.
    void Destroy();
    static void InitAudioSource(const Source& source);

    bool IsMute() const noexcept { return isMute; }
    void SetIsMute(bool mute);
    float VolumeScale() const noexcept { return volumeScale; }
    // Clamped to 0..1 (a value that is no number is ignored); while the gate refuses sounds the
    // listener's master volume follows it.
    void SetVolumeScale(float value);

    void PlayBGM(const Name& name, bool loop);
    void PlayBGM(const Name& name, float volume, bool loop);
    void StopBGM();
    static void PlayAudio(const Source& source);
    static void PlayAudio(const Source& source, float volume);
    void PlayAudio(const Source& source, const Name& name, bool loop);
    void PlayAudio(const Source& source, const Name& name, float volume, bool loop);
    // On a free source, which is returned (none when the gate or a missing clip stops it).
    Source PlayAudio(const Name& name, bool loop);
    Source PlayAudio(const Name& name, float volume, bool loop);
    void PlayAudioEffect(const Name& name, float volume);
    // A looping pooled source (stopped, with the named clip), or the next pooled source as it is
    // for no name; none while the gate is closed.
    Source GetAudioEffectLoop(const Name& name, float volume);
    static void PauseAudio(const Source& source);
    static void PauseAudioLoop(const Source& source);
    static void ResumeAudio(const Source& source);
    void StopAudio(const Source& source);
    // Fades the source out, then stops it and returns it to the loop pool.
    void StopAudioLoop(const Source& source);

    // The clip under `name` in audioDic, else the asset of that name loaded at once.
    Clip FindClip(const Name& name) const;

private:
    Source FreeSource();
    torvex::Routine FadeBgm(Clip clip, bool loop, float volume);
    torvex::Routine FadeLoop(Source source);

    static inline torvex::Ref<AudioMgr> _instance;
    torvex::RoutineHandle mBgmFade;
    // Sources the free-source plays added, taken again once finished.
    std::vector<Source> mPlayed;
    // Sources whose loop fade may still run.
    std::vector<std::pair<const torvex::AudioSource*, torvex::RoutineHandle>> mFading;
};

}  // namespace vask
