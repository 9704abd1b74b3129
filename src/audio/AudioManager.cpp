/*
 * Plays background music through a small state machine and sound effects as one-shots, with
 * settings, sources and albums held in statics shared by the whole class. The static calls check
 * their arguments and record a request or a setting; Update on the registered instance then does
 * the timed work, namely fades, loading, the change to the next track and the end of a silence.
 * The module disables itself when it has nothing to do, so a call that creates work has to enable
 * it again. Start must run on the instance before stored settings and preset albums count.
 */
#include "audio/AudioManager.h"

#include <algorithm>
#include <cmath>

#include "assets/AssetManager.h"
#include "platform/engine/Log.h"
#include "platform/engine/PreferenceStore.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/math/Random.h"
#include "platform/engine/ui/Camera.h"

namespace vask {

using torvex::Alive;
using torvex::AudioClip;
using torvex::AudioListener;
using torvex::AudioSource;
using torvex::EngineLog;
using torvex::PreferenceStore;
using torvex::Ref;

namespace {

constexpr const char* kNotInit = "AudioManager not init, you must Invoke AudioManager.Init() first!";

float Now() { return static_cast<float>(torvex::Time::realtimeSinceStartup()); }

// Folds case for ASCII letters alone: "Theme" equals "THEME", while bytes from 0x80 up, as in
// UTF-8 names, must be identical. The unsigned char values keep std::tolower within its defined
// range.
bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x == y) continue;
        if (x >= 0x80 || y >= 0x80 || std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

bool Empty(const std::optional<std::string>& s) { return !s || s->empty(); }

// The two halves differ: the listener must also be active in the scene, while for the source the
// enabled flag is enough.
bool HearsAndPlays(const Ref<AudioListener>& listener, const Ref<AudioSource>& source) {
    AudioListener* l = listener.Get();
    AudioSource* s = source.Get();
    return l && l->isActiveAndEnabled() && s && s->enabled();
}

// Shares ownership with the object's existing shared pointer. The result is null when no shared
// pointer owns the object or when it is not an IAssetLoader.
std::shared_ptr<IAssetLoader> AsHolder(torvex::Object* o) {
    return std::dynamic_pointer_cast<IAssetLoader>(o->weak_from_this().lock());
}

}  // namespace

// ---- Album ----------------------------------------------------------------------------------

const corelib::Type& AudioManager::Album::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<Album>("AudioManager.Album", "Vask")
                                        .Constructor<>()
                                        .Field("name", &Album::name)
                                        .Field("bgms", &Album::bgms)
                                        .Done();
    return t;
}

bool AudioManager::Album::Contains(const std::optional<std::string>& bgm) const {
    if (Empty(bgm) || empty()) return false;
    return std::any_of(bgms.begin(), bgms.end(), [&](const std::string& b) { return EqualsIgnoreCase(b, *bgm); });
}

void AudioManager::Album::TrimEmpty() {
    std::erase_if(bgms, [](const std::string& b) { return b.empty(); });
}

std::optional<std::string> AudioManager::Album::GetRandom() const {
    if (empty()) return std::nullopt;
    if (bgms.size() == 1) return bgms[0];
    return bgms[static_cast<std::size_t>(torvex::Random::Global().Range(0, count()))];
}

// With three entries, index -1 gives the first and index 7 the last.
std::optional<std::string> AudioManager::Album::Get(int index) const {
    if (empty()) return std::nullopt;
    if (bgms.size() == 1) return bgms[0];
    return bgms[static_cast<std::size_t>(std::clamp(index, 0, count() - 1))];
}

// For the entries A, B, C, the one after B is C; after C comes A with loop and none without. An
// unknown or empty name is treated like the last entry. When a name occurs twice, the search stops
// at its first place. An album of one entry skips the search, so loop returns that entry again.
std::optional<std::string> AudioManager::Album::GetNext(const std::optional<std::string>& bgm, bool loop) const {
    if (empty()) return std::nullopt;
    if (bgms.size() > 1 && !Empty(bgm)) {
        for (std::size_t i = 0; i < bgms.size(); ++i) {
            if (!EqualsIgnoreCase(bgms[i], *bgm)) continue;
            if (i + 1 < bgms.size()) return bgms[i + 1];
            break;
        }
    }
    if (loop) return bgms[0];
    return std::nullopt;
}

// ---- type -----------------------------------------------------------------------------------

const corelib::Type& AudioManager::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<AudioManager>("AudioManager", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("mHold", &AudioManager::mHold)
                                        .Field("mBgmSource", &AudioManager::mBgmSource)
                                        .Field("mSoeSource", &AudioManager::mSoeSource)
                                        .Field("mAlbums", &AudioManager::mAlbums)
                                        .Done();
    return t;
}

// Drops references and values only: scene components are not destroyed, and the preference store
// keeps its entries, which the next Start reads again.
void AudioManager::ResetStatic() {
    _BgmMute = false;
    _BgmVolume = 1.0f;
    _SoeMute = false;
    _SoeVolume = 1.0f;
    _Quite = 0.0f;
    _AudioListener = nullptr;
    _BgmSource = nullptr;
    _SoeSource = nullptr;
    _AlbumDic.clear();
    _LastSoeTimestamp = 0.0f;
    _LastSoeClip = nullptr;
    onBgmVolumeChange.Clear();
    onSoeVolumeChange.Clear();
}

void AudioManager::EnableModule(AudioManager& m, bool on) {
    // A pending listener pause keeps the step running until it lifts the pause.
    if (!on && QuitePending()) return;
    m.SetEnabled(on);
}

// ---- settings -------------------------------------------------------------------------------

void AudioManager::SetBgmMute(bool mute) {
    // An unchanged value ends here, so it causes neither a store write nor an event.
    if (mute == _BgmMute) return;
    _BgmMute = mute;
    PreferenceStore::SetInt(FN_BGM_MUTE, mute ? 1 : 0);
    if (AudioSource* s = _BgmSource.Get()) s->SetEnabled(!mute);
    if (AudioManager* m = _Instance.Get()) EnableModule(*m, !mute);
    onBgmVolumeChange.Raise();
}

void AudioManager::SetBgmVolume(float volume) {
    // NaN would pass through the clamp and compare unequal to everything, so it has to be stopped
    // before it reaches the store. Infinite values are dropped too, not clamped.
    if (!std::isfinite(volume)) return;
    volume = std::clamp(volume, 0.0f, 1.0f);
    // Compared after clamping, so a request for 1.5 while the volume is 1.0 counts as no change.
    if (volume == _BgmVolume) return;
    _BgmVolume = volume;
    PreferenceStore::SetFloat(FN_BGM_VOL, volume);
    if (AudioSource* s = _BgmSource.Get()) s->SetEnabled(volume > 0);
    AudioManager* m = _Instance.Get();
    if (!m) return;
    EnableModule(*m, volume > 0);
    // During a change of track the fades own the source's volume. A fade-in reads the new target
    // by itself, so a direct write is needed only in the resting state.
    if (m->mBgmStatus == BGM_ST_DEF)
        if (AudioSource* s = _BgmSource.Get()) s->SetVolume(volume);
    onBgmVolumeChange.Raise();
}

void AudioManager::SetSoeMute(bool mute) {
    if (mute == _SoeMute) return;
    _SoeMute = mute;
    PreferenceStore::SetInt(FN_SOE_MUTE, mute ? 1 : 0);
    // No source is touched here, because PlaySoe reads the flag on each call.
    onSoeVolumeChange.Raise();
}

void AudioManager::SetSoeVolume(float volume) {
    if (!std::isfinite(volume)) return;
    volume = std::clamp(volume, 0.0f, 1.0f);
    if (volume == _SoeVolume) return;
    _SoeVolume = volume;
    PreferenceStore::SetFloat(FN_SOE_VOL, volume);
    onSoeVolumeChange.Raise();
}

// ---- music ----------------------------------------------------------------------------------

AudioManager::AlbumPtr AudioManager::FindAlbum(const std::string& name) {
    // Exact match, unlike the track names inside an album, which ignore case.
    for (const auto& [key, album] : _AlbumDic)
        if (key == name) return album;
    return nullptr;
}

AudioManager::AlbumPtr AudioManager::SearchAlbum(const std::optional<std::string>& bgmName) {
    // Registration order decides when a track is in several albums.
    for (const auto& [key, album] : _AlbumDic)
        if (album && album->Contains(bgmName)) return album;
    return nullptr;
}

void AudioManager::AddAlbum(const std::optional<std::string>& name, const std::vector<std::string>& bgms) {
    if (Empty(name)) {
        EngineLog::Error("AudioManager.AddAlbum(name, bgms) the arg name can not be null or empty!");
        return;
    }
    if (bgms.empty()) {
        EngineLog::Error("AudioManager.AddAlbum(name, bgms) the arg bgms can not be null or empty!");
        return;
    }
    // A taken name is refused here, whereas Start replaces the album of the same name.
    if (FindAlbum(*name)) {
        EngineLog::Error("AudioManager.AddAlbum(name, bgms) the name of album already exists!");
        return;
    }
    auto album = std::make_shared<Album>();
    album->name = *name;
    album->bgms = bgms;
    // Empty entries are removed before the check, so {"", "a"} registers an album with one track
    // and {""} is refused.
    album->TrimEmpty();
    if (album->empty()) {
        EngineLog::Error("AudioManager.AddAlbum(name, bgms) the element of arg bgms is all empty!");
        return;
    }
    _AlbumDic.emplace_back(*name, std::move(album));
}

void AudioManager::PlayBgm(const std::optional<std::string>& bgmName, BgmMode mode) {
    if (Empty(bgmName)) {
        EngineLog::Error("AudioManager.PlayBgm(bgmName, mode) the arg bgmName can not be null or empty!");
        return;
    }
    AudioManager* m = _Instance.Get();
    if (!m) {
        EngineLog::Error(kNotInit);
        return;
    }
    // A track that is in no album still plays; the album modes then find no next track and the
    // music ends after it.
    m->Play(bgmName, SearchAlbum(bgmName), mode);
}

void AudioManager::PlayBgm(const std::optional<std::string>& bgmName, const std::optional<std::string>& albumName,
                           BgmMode mode) {
    if (Empty(bgmName)) {
        EngineLog::Error("AudioManager.PlayBgm(bgmName, albumName, mode) the arg bgmName can not be null or empty!");
        return;
    }
    AudioManager* m = _Instance.Get();
    if (!m) {
        EngineLog::Error(kNotInit);
        return;
    }
    AlbumPtr album;
    if (!Empty(albumName)) {
        album = FindAlbum(*albumName);
        // An unknown album is not fatal: the track is played without one.
        if (!album)
            EngineLog::Warning("AudioManager.PlayBgm(bgmName, albumName, mode) the album[" + *albumName +
                               "] not exists!");
    }
    m->Play(bgmName, std::move(album), mode);
}

void AudioManager::PlayAlbum(const std::optional<std::string>& albumName, BgmMode mode) {
    if (Empty(albumName)) {
        EngineLog::Error("AudioManager.PlayAlbum(albumName, mode) the arg albumName can not be null or empty!");
        return;
    }
    AudioManager* m = _Instance.Get();
    if (!m) {
        EngineLog::Error(kNotInit);
        return;
    }
    AlbumPtr album = FindAlbum(*albumName);
    if (!album) {
        EngineLog::Error("AudioManager.PlayAlbum(albumName, mode) the album[" + *albumName + "] not exists!");
        return;
    }
    // Start registers preset albums without checking that entries are left after trimming, so an
    // empty one can turn up here.
    if (album->empty()) {
        EngineLog::Error("AudioManager.PlayAlbum(albumName, mode) the album[" + *albumName + "] is empty!");
        return;
    }
    // The first entry opens the album in every mode, AlbumRandom included; the mode counts from
    // the second track on.
    m->Play(album->Get(0), album, mode);
}

void AudioManager::Play(const std::optional<std::string>& bgm, AlbumPtr album, BgmMode mode) {
    if (Empty(bgm)) {
        EngineLog::Error("AudioManager play bgm then name can not be null or empty");
        return;
    }
    // Only records the request. Going back to BGM_ST_DEF makes the next step compare the wanted
    // name with the clip on the source, so a track that is already playing goes on without a
    // restart, and a load under way for another track is given up.
    mCurAlbum = std::move(album);
    mCurBgm = bgm;
    mBgmMode = mode;
    mBgmStatus = BGM_ST_DEF;
    SetEnabled(true);
}

std::optional<std::string> AudioManager::GetNextBgm() const {
    // None means the music stops after the current track. SingleLoop gives none as well, because
    // StepMusic repeats the track itself before it asks here; the answer matters for that mode
    // only when its clip fails to load.
    if (!mCurAlbum) return std::nullopt;
    switch (mBgmMode) {
        case BgmMode::AlbumOnce: return mCurAlbum->GetNext(mCurBgm, false);
        case BgmMode::AlbumLoop: return mCurAlbum->GetNext(mCurBgm, true);
        case BgmMode::AlbumRandom: return mCurAlbum->GetRandom();
        case BgmMode::SingleOnce:
        case BgmMode::SingleLoop: break;
    }
    return std::nullopt;
}

// ---- effects and listener -------------------------------------------------------------------

void AudioManager::PlaySoe(const std::optional<std::string>& clipName) { PlaySoe(clipName, 1.0f, 1.0f); }
void AudioManager::PlaySoe(const std::optional<std::string>& clipName, float volume) {
    PlaySoe(clipName, volume, 1.0f);
}
void AudioManager::PlaySoe(const std::optional<std::string>& clipName, float volume, float pitch) {
    // The clip is fetched before the mute and repeat checks, which sit in the last overload.
    PlaySoe(AssetManager::LoadAudioClip(clipName), volume, pitch);
}
void AudioManager::PlaySoe(const Ref<AudioClip>& clip) { PlaySoe(clip, 1.0f, 1.0f); }
void AudioManager::PlaySoe(const Ref<AudioClip>& clip, float volume) { PlaySoe(clip, volume, 1.0f); }

void AudioManager::PlaySoe(const Ref<AudioClip>& clip, float volume, float pitch) {
    if (_SoeMute) return;
    const float now = Now();
    AudioClip* c = clip.Get();
    // The same clip at 10.00 s and 10.03 s plays once, and at 10.06 s it plays again, since a
    // skipped call does not move the timestamp. Only the last clip is remembered, so A, B, A in
    // quick succession passes three times.
    if (c == _LastSoeClip.Get() && now < _LastSoeTimestamp + SOE_REPEAT_GUARD) return;
    _LastSoeClip = clip;
    _LastSoeTimestamp = now;
    const float v = _SoeVolume * volume;
    // The product counts: 0.5 times 0.02 is 0.01, which is not above the floor and plays nothing.
    // The negated comparison also turns away NaN.
    if (!(v > SOE_VOLUME_FLOOR) || !c) return;
    // Done on each call because the listener or the source may have gone with its scene since the
    // last effect.
    CheckSoeSource(nullptr);
    if (!HearsAndPlays(_AudioListener, _SoeSource)) return;
    AudioSource* s = _SoeSource.Get();
    // Pitch is a setting of the source, so it is written every time; otherwise an effect would
    // inherit the pitch of the one before.
    s->SetPitch(pitch);
    s->PlayOneShot(clip, v);
}

void AudioManager::StopSoe() {
    if (HearsAndPlays(_AudioListener, _SoeSource)) _SoeSource->Stop();
}

void AudioManager::Quite(float time) {
    if (time > 0) {
        AudioManager* m = _Instance.Get();
        if (!m) {
            EngineLog::Error(kNotInit);
            return;
        }
        // The deadline replaces an earlier one and does not add to it: 5 seconds asked at 20 s end
        // at 25 s, but 1 second asked at 21 s moves the end to 22 s.
        _Quite = Now() + time;
        AudioListener::SetPause(true);
        // Update lifts the pause, so the module must run even when no music is wanted.
        m->SetEnabled(true);
    } else {
        _Quite = 0.0f;
        AudioListener::SetPause(false);
    }
}

void AudioManager::CheckListener() {
    // An active listener is kept. Otherwise the scene's active one takes over, and a listener is
    // added to a camera only when no reference is alive at all; one that is merely disabled stays
    // in place.
    if (AudioListener* l = _AudioListener.Get(); l && l->isActiveAndEnabled()) return;
    if (AudioListener* active = AudioListener::Active()) _AudioListener = Ref<AudioListener>(active);
    if (!Alive(_AudioListener)) {
        torvex::Camera* cam = torvex::Camera::main();
        if (!cam) cam = torvex::FindObjectOfType<torvex::Camera>().Get();
        if (cam) _AudioListener = cam->sceneObject()->AddComponent<AudioListener>();
    }
    if (!Alive(_AudioListener)) EngineLog::Warning("AudioManager need [AudioListener], But the scene not contain!");
}

namespace {

// The search both sources share; `mine` is the source being chosen, `other` the other one.
void CheckSource(Ref<AudioSource>& mine, const Ref<AudioSource>& other, const Ref<AudioSource>& given,
                 const Ref<AudioListener>& listener, int priority) {
    // A negative priority, as passed for music, leaves the source's own value as it is.
    auto take = [&](Ref<AudioSource> s) {
        if (priority >= 0 && s) s->SetPriority(priority);
        mine = std::move(s);
    };
    if (AudioSource* g = given.Get()) {
        if (mine.Get() == g) return;
        // A source given by the caller displaces the current one, whose component is destroyed.
        // The identity check above keeps a source from being destroyed when it is given again.
        if (AudioSource* current = mine.Get()) torvex::Destroy(current);
        take(given);
        return;
    }
    if (Alive(mine)) return;
    AudioListener* l = listener.Get();
    if (!l) return;
    // Takes the first source on the listener's object that the other role does not use, so that
    // stopping effects or changing their pitch leaves the music alone. A new component is added
    // when none is free.
    for (const auto& s : l->sceneObject()->GetComponents<AudioSource>()) {
        if (s.Get() && s.Get() != other.Get()) {
            take(Ref<AudioSource>(s.Get()));
            return;
        }
    }
    take(l->sceneObject()->AddComponent<AudioSource>());
}

}  // namespace

void AudioManager::CheckBgmSource(const Ref<AudioSource>& source) {
    CheckListener();
    CheckSource(_BgmSource, _SoeSource, source, _AudioListener, -1);
}

void AudioManager::CheckSoeSource(const Ref<AudioSource>& source) {
    // The listener comes first, since the search for a source runs on its object.
    CheckListener();
    CheckSource(_SoeSource, _BgmSource, source, _AudioListener, SOE_PRIORITY);
}

// ---- the component --------------------------------------------------------------------------

void AudioManager::Start() {
    // A second component that is not the registered instance must not reload the shared settings
    // or swap the sources.
    if (_Instance.Get() != this) return;
    // The current values serve as defaults, so a missing key changes nothing. A stored flag counts
    // as muted only when it is exactly 1.
    _BgmMute = PreferenceStore::GetInt(FN_BGM_MUTE, _BgmMute ? 1 : 0) == 1;
    _SoeMute = PreferenceStore::GetInt(FN_SOE_MUTE, _SoeMute ? 1 : 0) == 1;
    _BgmVolume = PreferenceStore::GetFloat(FN_BGM_VOL, _BgmVolume);
    _SoeVolume = PreferenceStore::GetFloat(FN_SOE_VOL, _SoeVolume);
    for (const AlbumPtr& album : mAlbums) {
        if (!album) continue;
        album->TrimEmpty();
        auto it = std::find_if(_AlbumDic.begin(), _AlbumDic.end(), [&](const auto& e) { return e.first == album->name; });
        // A preset album takes over the place of a registered one with the same name, which keeps
        // the order SearchAlbum goes by. The pointer is shared with mAlbums, so both see the
        // trimmed list.
        if (it != _AlbumDic.end()) it->second = album;
        else _AlbumDic.emplace_back(album->name, album);
    }
    CheckSoeSource(mSoeSource);
    CheckBgmSource(mBgmSource);
    // Has to follow the source search, as it does nothing without a music source.
    ApplyBgmSettings();
    EnableModule(*this, false);
}

void AudioManager::ApplyBgmSettings() {
    // The stored mute and volume hold from the start, not only from their next change.
    if (AudioSource* s = _BgmSource.Get()) s->SetEnabled(!_BgmMute && _BgmVolume > 0);
}

void AudioManager::Update() {
    const float now = Now();
    // Zero stands for no pause, so the deadline is cleared once it has passed; after that
    // EnableModule can put the module to sleep again.
    if (_Quite > 0 && _Quite < now) {
        AudioListener::SetPause(false);
        _Quite = 0.0f;
    }
    if (!Alive(_BgmSource)) {
        // The time starts at 0, so the first search is not delayed; a failed one is repeated after
        // 10 seconds, which spares a scene search in every frame. Even after a success the music
        // waits for the next step.
        if (mCheckBgmSourceTime < now) {
            mCheckBgmSourceTime = now + BGM_SOURCE_RETRY;
            CheckBgmSource(nullptr);
            ApplyBgmSettings();
        }
        return;
    }
    if (!_BgmSource->enabled()) {
        // Muted or at volume 0: the step sleeps once no pause waits for it.
        EnableModule(*this, false);
        return;
    }
    // Unscaled time keeps the fades at the same speed when the game is slowed or halted.
    StepMusic(torvex::Time::unscaledDeltaTime());
}

// Carries out one state per call, normally in the order DEF, OUT, LOAD, IN and back to DEF. The
// caller must have made sure that the music source is alive, as it is dereferenced at once.
void AudioManager::StepMusic(float dt) {
    AudioSource& src = *_BgmSource.Get();
    switch (mBgmStatus) {
        case BGM_ST_DEF: {
            if (!mCurBgm) {
                if (src.isPlaying()) src.Stop();
                EnableModule(*this, false);
                return;
            }
            AudioClip* clip = src.clip().Get();
            // While the wanted clip plays the module stays enabled, because this check is also how
            // the end of a track is noticed: isPlaying turns false and the machine moves on.
            if (clip && src.isPlaying() && clip->name() == *mCurBgm) return;
            mBgmStatus = BGM_ST_OUT;
            return;
        }
        case BGM_ST_OUT: {
            // At 0.4 per second a fade from 1.0 to silence takes 2.5 seconds. A track that has
            // ended by itself skips the fade.
            if (src.isPlaying() && src.volume() > 0) {
                src.SetVolume(src.volume() - FADE_SPEED * dt);
                return;
            }
            src.SetVolume(0.0f);
            src.Stop();
            AudioClip* clip = src.clip().Get();
            // When the clip on the source is still the wanted one, the track has run out and a
            // successor is due. A different name means a new request, which must stay as it is.
            if (clip && mCurBgm && clip->name() == *mCurBgm) {
                if (mBgmMode == BgmMode::SingleLoop) {
                    // The clip is still on the source, so a repeat goes straight to the fade-in
                    // without loading.
                    mBgmStatus = BGM_ST_IN;
                    return;
                }
                mCurBgm = GetNextBgm();
            }
            // The end of the music: with the name cleared, the resting state puts the module to
            // sleep on the next step.
            if (Empty(mCurBgm)) {
                mCurBgm = std::nullopt;
                mBgmStatus = BGM_ST_DEF;
                return;
            }
            // The held asset is used again when its name matches, for example when AlbumRandom
            // picks the same track twice.
            if (!mBgmClipAsset || mBgmClipAsset->name() != *mCurBgm)
                mBgmClipAsset = AssetManager::LoadAssetAsync(*mCurBgm, AsHolder(this));
            mBgmStatus = BGM_ST_LOAD;
            return;
        }
        case BGM_ST_LOAD: {
            // OnAssetAdd can swap the held asset while this state waits. On a mismatch the machine
            // starts over from the current request.
            if (!mBgmClipAsset || !mCurBgm || mBgmClipAsset->name() != *mCurBgm) {
                mBgmStatus = BGM_ST_DEF;
                EngineLog::Warning("Load Bgm Asset : [" + (mBgmClipAsset ? mBgmClipAsset->name() : std::string("null")) +
                                   "] not match current: [" + mCurBgm.value_or("") + "]");
                return;
            }
            if (!mBgmClipAsset->isDone()) return;
            Ref<AudioClip> clip = mBgmClipAsset->audio();
            // The clip's name must match exactly, case included, because the resting state
            // compares the same names; a clip named otherwise would be taken for the wrong track
            // again and again.
            if (!clip || clip->name() != *mCurBgm) {
                EngineLog::Warning("Load Bgm: [" + (clip ? clip->name() : std::string("null")) + "] not match current: [" +
                                   *mCurBgm + "]");
                std::optional<std::string> next = GetNextBgm();
                // The next choice being the failed track itself, as in AlbumLoop with one entry,
                // would retry forever, so the music stops. With no next track the name becomes
                // none, which stops it too.
                if (next == mCurBgm) {
                    mCurBgm = std::nullopt;
                    EngineLog::Error("Load Bgm failed and can not change next bgm, bgm force stoped");
                } else {
                    mCurBgm = std::move(next);
                }
                mBgmStatus = BGM_ST_DEF;
                return;
            }
            src.SetClip(clip);
            mBgmStatus = BGM_ST_IN;
            return;
        }
        case BGM_ST_IN: {
            // Playback starts at the volume 0 that the OUT state left, so the track rises from
            // silence.
            if (!src.isPlaying()) src.Play();
            // With a volume of 0.5 the rise takes 1.25 seconds. The last increment may go past the
            // target, and the step after it sets the exact value.
            if (src.volume() < _BgmVolume) {
                src.SetVolume(src.volume() + FADE_SPEED * dt);
                return;
            }
            src.SetVolume(_BgmVolume);
            mBgmStatus = BGM_ST_DEF;
            return;
        }
        default: mBgmStatus = BGM_ST_DEF; return;
    }
}

// ---- asset loader ---------------------------------------------------------------------------

void AudioManager::OnAssetAdd(Asset* asset) {
    // The raw pointer is turned into shared ownership, which keeps the asset alive while the track
    // is loaded and played; null releases the one held.
    mBgmClipAsset = asset ? std::static_pointer_cast<Asset>(asset->shared_from_this()) : nullptr;
}

// Nothing to do, since the LOAD state asks isDone on each step.
void AudioManager::OnAssetComplete(Asset*) {}

bool AudioManager::Contains(Asset* asset) {
    // Only the asset of the latest track counts as held, and only for the registered instance; an
    // earlier track's asset is no longer claimed once it is replaced.
    return asset && asset == mBgmClipAsset.get() && _Instance.Get() == this;
}

}  // namespace vask
