#pragma once
// Loads one effect set by asset name and plays its clips on the audio source of its own object,
// following the framework's effect mute flag and volume while enabled. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/Asset.h"
#include "assets/AssetLoader.h"
#include "audio/SoeSet.h"
#include "platform/engine/audio/Audio.h"

namespace vask {

class SoeSetPlayer : public AssetLoader {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    static constexpr int32_t maxLen = 100000;

    SoeSetPlayer();

    std::string mSoeSetName;
    bool mImmediate = false;
    // PlayOnce by name of 2 or more plays the first 1/speed of the clip.
    int32_t speed = 1;

    const std::string& soeSetName() const noexcept { return mSoeSetName; }
    const AssetPtr& asset() const noexcept { return mAsset; }
    torvex::Ref<torvex::AudioSource> audio() const { return mAudio; }
    torvex::Ref<SoeSet> soeSet() const { return mSoeSet; }
    // The reusable buffer of shortened one-shots.
    const std::vector<float>& samples() const noexcept { return mSamples; }

    // Lets go of the held set and requests `assetName` (none for an empty name); the loaded set
    // stays playable until the new one completes.
    void Load(const std::optional<std::string>& assetName);
    void LoadImmediate(const std::optional<std::string>& soeSetName);
    void Play(const std::optional<std::string>& soeName);
    void Play(int index);
    void PlayOnce(const std::optional<std::string>& soeName);
    void PlayOnce(int index);

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnAssetAdd(Asset* asset) override;
    void OnAssetComplete(Asset* asset) override;
    bool Contains(Asset* asset) override;
    void Dispose() override;

private:
    void Begin(const std::optional<std::string>& name, bool immediate);
    // The source to play on, or nullptr when no set, no source or effects muted.
    torvex::AudioSource* Ready() const;
    void ApplySettings();
    void PlayShortened(const torvex::Ref<torvex::AudioClip>& clip);

    AssetPtr mAsset;
    torvex::Ref<SoeSet> mSoeSet;
    torvex::Ref<torvex::AudioSource> mAudio;
    std::vector<float> mSamples;
};

}  // namespace vask
