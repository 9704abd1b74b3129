#pragma once
// The framework's audio module: background music by asset name, one track at a time, grouped in
// albums and played in one of five modes (fade out, asynchronous load, fade in, driven by a small
// state machine that runs only while there is work); sound-effect one-shots on a second source
// with a repeat guard and a volume floor; mute flags and volumes kept in the preference store;
// the listener and source searches; and a timed silence of all output. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/Asset.h"
#include "assets/IAssetLoader.h"
#include "core/CoreModule.h"
#include "platform/corelib/Delegate.h"
#include "platform/corelib/Object.h"
#include "platform/corelib/Type.h"
#include "platform/engine/Object.h"
#include "platform/engine/assets/AudioClip.h"
#include "platform/engine/audio/Audio.h"

namespace vask {

class AudioManager : public CoreModule<AudioManager>, public IAssetLoader {
public:
    static const corelib::Type& StaticType();

    // A named list of track names (asset names of audio clips); set on the module's object or
    // template, or registered by AddAlbum. An empty name stands for a missing one.
    class Album : public corelib::Object {
    public:
        static const corelib::Type& StaticType();
        const corelib::Type* GetType() const noexcept override { return &StaticType(); }

        std::string name;
        std::vector<std::string> bgms;

        int count() const noexcept { return static_cast<int>(bgms.size()); }
        bool empty() const noexcept { return bgms.empty(); }
        // Some entry equals `bgm` ignoring case; false for an empty name or album.
        bool Contains(const std::optional<std::string>& bgm) const;
        // Drops the empty entries, keeping the order of the others.
        void TrimEmpty();
        // None for an empty album; any entry, the same one possibly again.
        std::optional<std::string> GetRandom() const;
        // None for an empty album; the entry at `index` clamped into the album.
        std::optional<std::string> Get(int index) const;
        // The entry after `bgm` (ignoring case); the first entry (loop) or none when there is
        // no such entry.
        std::optional<std::string> GetNext(const std::optional<std::string>& bgm, bool loop) const;
    };
    using AlbumPtr = std::shared_ptr<Album>;

    enum class BgmMode : int { SingleOnce = 0, SingleLoop = 1, AlbumOnce = 2, AlbumLoop = 3, AlbumRandom = 4 };

    static constexpr const char* FN_BGM_MUTE = "BGM";
    static constexpr const char* FN_BGM_VOL = "BGM_VOL";
    static constexpr const char* FN_SOE_MUTE = "SOE";
    static constexpr const char* FN_SOE_VOL = "SOE_VOL";
    static constexpr int32_t BGM_ST_DEF = 0;
    static constexpr int32_t BGM_ST_OUT = 1;
    static constexpr int32_t BGM_ST_LOAD = 2;
    static constexpr int32_t BGM_ST_IN = 3;
    // Volume per second of real time of a fade.
    static constexpr float FADE_SPEED = 0.4f;
    // Seconds within which the same effect clip plays once.
    static constexpr float SOE_REPEAT_GUARD = 0.05f;
    // Effective effect volumes up to this play nothing.
    static constexpr float SOE_VOLUME_FLOOR = 0.01f;
    // Seconds between two searches for a missing music source.
    static constexpr float BGM_SOURCE_RETRY = 10.0f;
    // Priority of the effect source.
    static constexpr int SOE_PRIORITY = 50;

    // ---- settings (kept in the preference store) ----
    static bool bgmMute() noexcept { return _BgmMute; }
    static void SetBgmMute(bool mute);
    static float bgmVolume() noexcept { return _BgmVolume; }
    static void SetBgmVolume(float volume);  // clamped to 0..1
    static bool soeMute() noexcept { return _SoeMute; }
    static void SetSoeMute(bool mute);
    static float soeVolume() noexcept { return _SoeVolume; }
    static void SetSoeVolume(float volume);  // clamped to 0..1
    static inline corelib::Event<void()> onBgmVolumeChange;
    static inline corelib::Event<void()> onSoeVolumeChange;

    // ---- music ----
    static void AddAlbum(const std::optional<std::string>& name, const std::vector<std::string>& bgms);
    static AlbumPtr FindAlbum(const std::string& name);
    // The first registered album that contains the track; none when none does.
    static AlbumPtr SearchAlbum(const std::optional<std::string>& bgmName);
    static void PlayBgm(const std::optional<std::string>& bgmName, BgmMode mode);
    static void PlayBgm(const std::optional<std::string>& bgmName, const std::optional<std::string>& albumName,
                        BgmMode mode);
    static void PlayAlbum(const std::optional<std::string>& albumName, BgmMode mode);
    // The request the state machine then carries out.
    void Play(const std::optional<std::string>& bgm, AlbumPtr album, BgmMode mode);

    // ---- effects and listener ----
    static void PlaySoe(const std::optional<std::string>& clipName);
    static void PlaySoe(const std::optional<std::string>& clipName, float volume);
    static void PlaySoe(const std::optional<std::string>& clipName, float volume, float pitch);
    static void PlaySoe(const torvex::Ref<torvex::AudioClip>& clip);
    static void PlaySoe(const torvex::Ref<torvex::AudioClip>& clip, float volume);
    static void PlaySoe(const torvex::Ref<torvex::AudioClip>& clip, float volume, float pitch);
    static void StopSoe();
    // Silences every output for `time` seconds of real time; 0 or less lifts the silence now.
    static void Quite(float time);
    static void CheckListener();
    static void CheckBgmSource(const torvex::Ref<torvex::AudioSource>& source);
    static void CheckSoeSource(const torvex::Ref<torvex::AudioSource>& source);

    static torvex::Ref<torvex::AudioListener> audioListener() { return _AudioListener; }
    static torvex::Ref<torvex::AudioSource> bgmSource() { return _BgmSource; }
    static torvex::Ref<torvex::AudioSource> soeSource() { return _SoeSource; }
    static float quiteUntil() noexcept { return _Quite; }

    // Back to the state of static initialisation (a new run of the player; tests).
    static void ResetStatic();

    // ---- instance ----
    torvex::Ref<torvex::AudioSource> mBgmSource;
    torvex::Ref<torvex::AudioSource> mSoeSource;
    std::vector<AlbumPtr> mAlbums;

    int32_t bgmStatus() const noexcept { return mBgmStatus; }
    const std::optional<std::string>& curBgm() const noexcept { return mCurBgm; }
    BgmMode bgmMode() const noexcept { return mBgmMode; }
    AlbumPtr curAlbum() const { return mCurAlbum; }
    const AssetPtr& bgmClipAsset() const noexcept { return mBgmClipAsset; }

    void Start() override;
    void Update() override;
    void OnAssetAdd(Asset* asset) override;
    void OnAssetComplete(Asset* asset) override;
    bool Contains(Asset* asset) override;

private:
    static bool QuitePending() noexcept { return _Quite > 0; }
    // Enables the module, or disables it unless a listener pause waits for its step.
    static void EnableModule(AudioManager& m, bool on);
    static void ApplyBgmSettings();
    std::optional<std::string> GetNextBgm() const;
    void StepMusic(float dt);

    static inline bool _BgmMute = false;
    static inline float _BgmVolume = 1.0f;
    static inline bool _SoeMute = false;
    static inline float _SoeVolume = 1.0f;
    static inline float _Quite = 0.0f;
    static inline torvex::Ref<torvex::AudioListener> _AudioListener;
    static inline torvex::Ref<torvex::AudioSource> _BgmSource;
    static inline torvex::Ref<torvex::AudioSource> _SoeSource;
    static inline std::vector<std::pair<std::string, AlbumPtr>> _AlbumDic;  // in registration order
    static inline float _LastSoeTimestamp = 0.0f;
    static inline torvex::Ref<torvex::AudioClip> _LastSoeClip;

    float mCheckBgmSourceTime = 0.0f;
    int32_t mBgmStatus = BGM_ST_DEF;
    AssetPtr mBgmClipAsset;
    BgmMode mBgmMode = BgmMode::SingleOnce;
    AlbumPtr mCurAlbum;
    std::optional<std::string> mCurBgm;
};

}  // namespace vask
