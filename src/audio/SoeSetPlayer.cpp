/*
 * Requests a clip set by asset name and plays from it on the AudioSource found in Awake. Begin
 * releases the held asset and asks for the new one; the loader callbacks then take the asset with
 * the matching name and draw the SoeSet out of it. Each play call passes through Ready first, so
 * nothing sounds before a first set has arrived. Volume and mute follow AudioManager while the
 * component is enabled.
 */
#include "audio/SoeSetPlayer.h"

#include <span>

#include "assets/AssetManager.h"
#include "audio/AudioManager.h"
#include "platform/engine/SceneObject.h"

namespace vask {

using torvex::AudioClip;
using torvex::AudioSource;
using torvex::Ref;

const corelib::Type& SoeSetPlayer::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<SoeSetPlayer>("SoeSetPlayer", "Vask")
                                        .Base<AssetLoader>()
                                        .Field("mSoeSetName", &SoeSetPlayer::mSoeSetName)
                                        .Field("mImmediate", &SoeSetPlayer::mImmediate)
                                        .Field("speed", &SoeSetPlayer::speed)
                                        .Done();
    return t;
}

SoeSetPlayer::SoeSetPlayer() : mSamples(static_cast<std::size_t>(maxLen)) {}

void SoeSetPlayer::Awake() {
    if (auto* o = sceneObject()) mAudio = Ref<AudioSource>(o->GetComponent<AudioSource>().Get());
}

void SoeSetPlayer::Start() {
    // Requests the preset name only when no asset is held yet, so one taken through an earlier
    // Load is not requested again.
    if (!mAsset && !mSoeSetName.empty()) Begin(mSoeSetName, mImmediate);
}

void SoeSetPlayer::OnEnable() {
    AudioManager::onSoeVolumeChange.Add(corelib::Delegate<void()>::Bind(this, &SoeSetPlayer::ApplySettings));
    // The event tells only of later changes, so the current volume and mute are applied here as
    // well.
    ApplySettings();
}

void SoeSetPlayer::OnDisable() {
    AudioManager::onSoeVolumeChange.Remove(corelib::Delegate<void()>::Bind(this, &SoeSetPlayer::ApplySettings));
}

void SoeSetPlayer::ApplySettings() {
    if (!torvex::Alive(mAudio)) return;
    mAudio->SetVolume(AudioManager::soeVolume());
    // Mute switches the source off and leaves its volume at the current setting.
    mAudio->SetEnabled(!AudioManager::soeMute());
}

void SoeSetPlayer::Begin(const std::optional<std::string>& name, bool immediate) {
    // Must come before the request: OnAssetAdd accepts an asset only while mAsset is empty, so a
    // set still held would keep the new one out.
    Dispose();
    if (!name || name->empty()) return;
    // Stored before loading because OnAssetAdd compares against it, possibly while the load call
    // is still running.
    mSoeSetName = *name;
    if (immediate)
        AssetManager::LoadAsset(mSoeSetName, self());
    else
        AssetManager::LoadAssetAsync(mSoeSetName, self());
}

void SoeSetPlayer::Load(const std::optional<std::string>& assetName) { Begin(assetName, false); }
void SoeSetPlayer::LoadImmediate(const std::optional<std::string>& soeSetName) { Begin(soeSetName, true); }

AudioSource* SoeSetPlayer::Ready() const {
    if (!torvex::Alive(mSoeSet) || !torvex::Alive(mAudio) || AudioManager::soeMute()) return nullptr;
    return mAudio.Get();
}

void SoeSetPlayer::Play(const std::optional<std::string>& soeName) {
    AudioSource* src = Ready();
    if (!src) return;
    if (Ref<AudioClip> clip = mSoeSet->Get(soeName); torvex::Alive(clip)) {
        src->SetClip(clip);
        src->Play();
    }
}

void SoeSetPlayer::Play(int index) {
    AudioSource* src = Ready();
    if (!src) return;
    if (Ref<AudioClip> clip = mSoeSet->Get(index); torvex::Alive(clip)) {
        src->SetClip(clip);
        src->Play();
    }
}

void SoeSetPlayer::PlayOnce(const std::optional<std::string>& soeName) {
    AudioSource* src = Ready();
    if (!src) return;
    Ref<AudioClip> clip = mSoeSet->Get(soeName);
    if (!torvex::Alive(clip)) return;
    // Zero and negative speeds also take this branch, so PlayShortened divides by 2 or more.
    if (speed < 2)
        src->PlayOneShot(clip, AudioManager::soeVolume());
    else
        PlayShortened(clip);
}

void SoeSetPlayer::PlayOnce(int index) {
    AudioSource* src = Ready();
    if (!src) return;
    if (Ref<AudioClip> clip = mSoeSet->Get(index); torvex::Alive(clip))
        src->PlayOneShot(clip, AudioManager::soeVolume());
}

// Cuts the clip off early at its normal pitch by copying its start into a new clip of the same
// frequency. For 60000 stereo frames at speed 3, 20000 frames remain; the whole clip has 120000
// values, more than the 100000 in mSamples, so a temporary buffer is used.
void SoeSetPlayer::PlayShortened(const Ref<AudioClip>& clip) {
    const int frames = clip->samples();
    const int channels = clip->channels();
    const int shortFrames = frames / speed;
    // Too short to shorten: nothing to hear.
    if (shortFrames <= 0) return;
    // Whole interleaved clip: frames times channels values.
    const std::size_t values = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
    // Declared outside the branch because buffer may point into it until SetData has read the
    // values.
    std::vector<float> own;
    std::span<float> buffer;
    if (values <= mSamples.size()) {
        buffer = std::span<float>(mSamples.data(), values);
    } else {
        own.resize(values);
        buffer = own;
    }
    clip->GetData(buffer, 0);
    Ref<AudioClip> part = AudioClip::Create(clip->name(), shortFrames, channels, clip->frequency());
    // The size counts values, not frames: 20000 frames of 2 channels make 40000.
    part->SetData(buffer.first(static_cast<std::size_t>(shortFrames) * static_cast<std::size_t>(channels)), 0);
    mAudio->PlayOneShot(part, AudioManager::soeVolume());
    torvex::Destroy(part);
}

void SoeSetPlayer::OnAssetAdd(Asset* asset) {
    // The first match wins; a further asset of the same name is ignored until Dispose empties
    // mAsset.
    if (asset && !mAsset && asset->name() == mSoeSetName)
        mAsset = std::static_pointer_cast<Asset>(asset->shared_from_this());
}

void SoeSetPlayer::OnAssetComplete(Asset* asset) {
    if (mAsset) mSoeSet = mAsset->GetAsset<SoeSet>();
    AssetLoader::OnAssetComplete(asset);
}

bool SoeSetPlayer::Contains(Asset* asset) { return asset && mAsset && mAsset.get() == asset; }

void SoeSetPlayer::Dispose() {
    // Moved out first, so Contains already answers false while RemoveAsset runs. mSoeSet is left
    // alone, which keeps the old clips playable.
    AssetPtr held = std::move(mAsset);
    mAsset = nullptr;
    RemoveAsset(held, false);
}

}  // namespace vask
