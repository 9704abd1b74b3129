/*
 * Plays music, one-shot effects, free plays and looping sounds through audio sources on one scene
 * object. RegisterInstance has to run first, because it publishes the instance and creates the
 * sources the plays rely on. A name goes through FindClip to a clip, then to the music source, the
 * effect source or a reusable source. Music changes and loop stops are coroutines that lower the
 * volume frame by frame before the source is stopped. Stopped sources wait in two separate stores,
 * asp for loops and asPool for the other plays.
 */
#include "audio/AudioMgr.h"

#include <algorithm>
#include <cmath>

#include "assets/AssetManager.h"
#include "platform/corelib/Exceptions.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"

namespace vask {

using torvex::Alive;
using torvex::AudioSource;
using torvex::EngineLog;

namespace {

constexpr const char* kNoClip = "找不到声音文件";

// Turns a handle with no object behind it into a NullReferenceException, so callers can use the
// reference without a test of their own.
AudioSource& Deref(const AudioMgr::Source& source) {
    AudioSource* s = source.Get();
    if (!s) throw corelib::NullReferenceException();
    return *s;
}

// The source is attached to the registered instance's object, so this throws
// InvalidOperationException while no instance is registered.
AudioMgr::Source AddSource() {
    return AudioMgr::Instance().sceneObject()->AddComponent<AudioSource>();
}

}  // namespace

// ---- the loop pool --------------------------------------------------------------------------

AudioSourcePool::AudioSourcePool(int initialSize) {
    for (int i = 0; i < initialSize; ++i) AlllocateInstance();
}

AudioSourcePool::Source AudioSourcePool::AlllocateInstance() {
    Source s = AddSource();
    // The new source is in the pool before it is returned, which is why GetInstance can ignore the
    // return value and take the front.
    pool.push_back(s);
    return s;
}

AudioSourcePool::Source AudioSourcePool::GetInstance() {
    while (!pool.empty() && !Alive(pool.front())) pool.pop_front();
    if (pool.empty()) AlllocateInstance();
    Source s = pool.front();
    pool.pop_front();
    return s;
}

void AudioSourcePool::ReleaseInstance(const Source& source) {
    Deref(source).Stop();
    // A second entry for the same source would let GetInstance lend it to two users at once.
    if (!Holds(source.Get())) pool.push_back(source);
}

bool AudioSourcePool::Holds(const AudioSource* source) const {
    return std::any_of(pool.begin(), pool.end(), [&](const Source& s) { return s.Get() == source; });
}

// ---- the component --------------------------------------------------------------------------

const corelib::Type& AudioMgr::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<AudioMgr>("AudioMgr", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("audioList", &AudioMgr::audioList)
                                        .Field("initAudioPrefabCount", &AudioMgr::initAudioPrefabCount)
                                        .Done();
    return t;
}

AudioMgr& AudioMgr::Instance() {
    AudioMgr* m = _instance.Get();
    if (!m) throw corelib::InvalidOperationException("AudioMgr has no registered instance");
    return *m;
}

void AudioMgr::RegisterInstance() {
    // This has to come first: the pool built at the end adds its source through Instance(), which
    // throws until the reference is set.
    _instance = torvex::Ref<AudioMgr>(this);
    torvex::SceneObject* o = sceneObject();
    bgm = o->AddComponent<AudioSource>();
    effectAS = o->AddComponent<AudioSource>();
    effectAS->SetPlayOnAwake(false);
    // Needs effectAS to exist. Closing the gate here also saves that source's starting volume in
    // tempVolume, so the first opening has a value to restore.
    SetIsMute(false);
    asp = std::make_unique<AudioSourcePool>(1);
}

// The fades end where they are, so their sources keep the volume reached so far and are not
// stopped here.
void AudioMgr::Destroy() { StopAllRoutines(); }

void AudioMgr::InitAudioSource(const Source& source) {
    AudioSource* s = source.Get();
    // An empty handle is ignored here, while the play and stop calls throw for one.
    if (!s) return;
    if (s->isPlaying()) s->Stop();
    s->SetPlayOnAwake(false);
    s->SetLoop(false);
    s->SetVolume(1.0f);
    s->SetClip(nullptr);
    s->sceneObject()->SetName("AudioObjectPool");
}

// The effect source's volume is parked in tempVolume while the gate is closed. At 0.8, closing
// stores 0.8 and sets 0, and opening writes 0.8 back.
void AudioMgr::SetIsMute(bool mute) {
    isMute = mute;
    AudioSource& e = Deref(effectAS);
    if (mute || !(e.volume() > 0)) {
        e.SetVolume(tempVolume);
    } else {
        tempVolume = e.volume();
        e.SetVolume(0.0f);
    }
}

void AudioMgr::SetVolumeScale(float value) {
    // std::clamp would let NaN through, so values that are not finite are dropped before it. A
    // value of 1.7 becomes 1.0.
    if (!std::isfinite(value)) return;
    volumeScale = std::clamp(value, 0.0f, 1.0f);
    if (!isMute) torvex::AudioListener::SetVolume(volumeScale);
}

AudioMgr::Clip AudioMgr::FindClip(const Name& name) const {
    if (!name) return nullptr;
    // A clip in the dictionary that has since been destroyed counts as absent, and the asset is
    // loaded instead.
    if (auto it = audioDic.find(*name); it != audioDic.end() && Alive(it->second)) return it->second;
    return AssetManager::LoadAudioClip(name);
}

// ---- music ----------------------------------------------------------------------------------

void AudioMgr::PlayBGM(const Name& name, bool loop) { PlayBGM(name, volumeScale, loop); }

void AudioMgr::PlayBGM(const Name& name, float volume, bool loop) {
    // The clip is resolved before anything is stopped, so an unknown name leaves the current music
    // and its fade untouched.
    Clip clip = FindClip(name);
    if (!clip) return;
    AudioSource& s = Deref(bgm);
    // The latest request wins: a fade still running carries on toward this clip.
    const bool fading = mBgmFade.IsRunning();
    StopRoutine(mBgmFade);
    if (s.isPlaying() || fading) {
        mBgmFade = StartRoutine(FadeBgm(std::move(clip), loop, volume));
    } else {
        s.SetLoop(loop);
        s.SetClip(clip);
        s.SetVolume(volume);
        s.Play();
    }
    EngineLog::Info("------------------------音乐播放-----------------------------------");
}

void AudioMgr::StopBGM() {
    StopRoutine(mBgmFade);
    // With no clip the fade ends in silence, and the loop and volume arguments go unused.
    mBgmFade = StartRoutine(FadeBgm(nullptr, false, 1.0f));
}

// The parameters are taken by value because the coroutine outlives the call that started it.
torvex::Routine AudioMgr::FadeBgm(Clip clip, bool loop, float volume) {
    Source source = bgm;
    while (Alive(source) && source->volume() > 0) {
        // At 3 per second and frames of 0.02 s each step takes 0.06, so a volume of 1.0 needs 17
        // frames. With a delta time of 0 the fade stands still.
        source->SetVolume(source->volume() - BGM_FADE_SPEED * torvex::Time::deltaTime());
        co_yield nullptr;
    }
    // The source can be destroyed during a yield, so it is tested again before use.
    if (!Alive(source)) co_return;
    source->Stop();
    if (clip) {
        source->SetLoop(loop);
        source->SetClip(clip);
        source->SetVolume(volume);
        source->Play();
    }
}

// ---- plays ----------------------------------------------------------------------------------

void AudioMgr::PlayAudio(const Source& source) { Deref(source).Play(); }

void AudioMgr::PlayAudio(const Source& source, float volume) {
    AudioSource& s = Deref(source);
    s.SetVolume(volume);
    s.Play();
}

void AudioMgr::PlayAudio(const Source& source, const Name& name, bool loop) {
    PlayAudio(source, name, volumeScale, loop);
}

void AudioMgr::PlayAudio(const Source& source, const Name& name, float volume, bool loop) {
    if (!isMute) return;
    Clip clip = FindClip(name);
    if (!clip) return;
    AudioSource& s = Deref(source);
    s.SetLoop(loop);
    s.SetClip(clip);
    s.SetVolume(volume);
    // A source that is still sounding is stopped first, so the new clip is started afresh.
    if (s.isPlaying()) s.Stop();
    s.Play();
}

AudioMgr::Source AudioMgr::PlayAudio(const Name& name, bool loop) { return PlayAudio(name, volumeScale, loop); }

AudioMgr::Source AudioMgr::PlayAudio(const Name& name, float volume, bool loop) {
    if (!isMute) return nullptr;
    Clip clip = FindClip(name);
    if (!clip) {
        EngineLog::Info(kNoClip);
        return nullptr;
    }
    Source source = FreeSource();
    // FreeSource returns a live source on each of its paths, so no null test is needed.
    AudioSource& s = *source.Get();
    s.SetLoop(loop);
    s.SetClip(clip);
    s.SetVolume(volume);
    if (s.isPlaying()) s.Stop();
    s.Play();
    return source;
}

// Tries the most recently stopped source in asPool, then an idle one from mPlayed, and adds a new
// one only when both fail. A destroyed entry taken from asPool is simply discarded.
AudioMgr::Source AudioMgr::FreeSource() {
    if (!asPool.empty()) {
        Source s = asPool.back();
        asPool.pop_back();
        if (Alive(s)) {
            s->SetEnabled(true);
            return s;
        }
    }
    // One of this path's own sources that has finished, before a new one.
    std::erase_if(mPlayed, [](const Source& s) { return !Alive(s); });
    for (const Source& s : mPlayed) {
        AudioSource* a = s.Get();
        // Paused and looping sources are passed over even when silent, since a script may still
        // hold them to resume or restart.
        if (a->isPlaying() || a->isPaused() || a->loop()) continue;
        // A source waiting in either store will be handed out from there, so taking it here as
        // well would give it two users.
        if (asp && asp->Holds(a)) continue;
        if (std::any_of(asPool.begin(), asPool.end(), [&](const Source& p) { return p.Get() == a; })) continue;
        a->SetEnabled(true);
        return s;
    }
    Source s = AddSource();
    mPlayed.push_back(s);
    return s;
}

void AudioMgr::PlayAudioEffect(const Name& name, float volume) {
    if (!isMute) return;
    Clip clip = FindClip(name);
    if (!clip) {
        EngineLog::Info(std::string(kNoClip) + ":" + name.value_or(""));
        return;
    }
    Deref(effectAS).PlayOneShot(clip, volume);
}

AudioMgr::Source AudioMgr::GetAudioEffectLoop(const Name& name, float volume) {
    if (!isMute) return nullptr;
    if (!asp) throw corelib::InvalidOperationException("AudioMgr has no loop pool");
    if (!name) return asp->GetInstance();
    Clip clip = FindClip(name);
    // The source leaves the pool here and comes back through ReleaseInstance, normally at the end
    // of StopAudioLoop.
    Source source = asp->GetInstance();
    AudioSource& s = *source.Get();
    if (clip) {
        s.SetClip(clip);
        EngineLog::Info("设置的音效：" + *name);
    } else {
        // The source is still lent out when the clip is missing, with whatever clip it had before.
        EngineLog::Info(kNoClip);
    }
    s.SetLoop(true);
    s.SetVolume(volume);
    // The source is handed over silent; the script starts it with a play call on that source.
    s.Stop();
    return source;
}

// ---- the scripts' sources -------------------------------------------------------------------

void AudioMgr::PauseAudio(const Source& source) { Deref(source).Pause(); }
void AudioMgr::PauseAudioLoop(const Source& source) { Deref(source).Stop(); }
void AudioMgr::ResumeAudio(const Source& source) { Deref(source).UnPause(); }

void AudioMgr::StopAudio(const Source& source) {
    Deref(source).Stop();
    // Adding a source twice would let FreeSource give it to two plays.
    if (std::none_of(asPool.begin(), asPool.end(), [&](const Source& s) { return s.Get() == source.Get(); }))
        asPool.push_back(source);
}

void AudioMgr::StopAudioLoop(const Source& source) {
    const AudioSource* s = &Deref(source);
    // One fade per source: a second request leaves the running one alone.
    std::erase_if(mFading, [](const auto& f) { return !f.second.IsRunning(); });
    if (std::any_of(mFading.begin(), mFading.end(), [&](const auto& f) { return f.first == s; })) return;
    torvex::RoutineHandle h = StartRoutine(FadeLoop(source));
    // A routine that has already finished when its handle comes back needs no entry.
    if (h.IsRunning()) mFading.emplace_back(s, std::move(h));
}

torvex::Routine AudioMgr::FadeLoop(Source source) {
    while (Alive(source) && source->volume() > 0) {
        // At 5 per second a full volume of 1.0 is gone in about 0.2 s.
        source->SetVolume(source->volume() - LOOP_FADE_SPEED * torvex::Time::deltaTime());
        co_yield nullptr;
    }
    if (!Alive(source) || !asp) co_return;
    asp->ReleaseInstance(source);
}

}  // namespace vask
