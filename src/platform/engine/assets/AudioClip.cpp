/*
 * Builds clips from silence or WAV bytes and keeps their samples in one shared block. Decode goes
 * through TryFromWav, which turns the InvalidDataException of FromWav into an empty reference.
 * Offsets count frames while the vector is interleaved, so GetData and SetData multiply by the
 * channel count before indexing.
 */
#include "platform/engine/assets/AudioClip.h"

#include <algorithm>
#include <cstring>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/assets/AssetTypes.h"

namespace torvex {

const corelib::Type& AudioClip::StaticType() {
    static const corelib::Type& t = RegisterAssetType<AudioClip>("Torvex.AudioClip").Done();
    return t;
}

AudioClip::AudioClip(std::string name, PcmData pcm) : Object(std::move(name)), pcm_(std::make_shared<PcmData>(std::move(pcm))) {}

Ref<AudioClip> AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency, bool /*stream*/) {
    if (lengthSamples < 1) throw corelib::ArgumentException("Length of created clip must be larger than 0", "lengthSamples");
    if (channels < 1 || channels > 32) throw corelib::ArgumentException("Number of channels in created clip must be 1 to 32", "channels");
    if (frequency < 1) throw corelib::ArgumentException("Frequency in created clip must be larger than 0", "frequency");
    PcmData pcm;
    pcm.channels = channels;
    pcm.frequency = frequency;
    // Both factors are widened first, so the product is not formed in int. 1000 frames of 2
    // channels give 2000 zeros.
    pcm.samples.assign(static_cast<std::size_t>(lengthSamples) * static_cast<std::size_t>(channels), 0.0f);
    return New<AudioClip>(std::move(name), std::move(pcm));
}

Ref<AudioClip> AudioClip::FromWav(std::span<const std::uint8_t> bytes, std::string name) {
    PcmData pcm = WavCodec::Decode(bytes);
    if (pcm.frames() == 0) throw corelib::InvalidDataException("Not a usable WAV file: it holds no samples.");
    return New<AudioClip>(std::move(name), std::move(pcm));
}

Ref<AudioClip> AudioClip::TryFromWav(std::span<const std::uint8_t> bytes, std::string name) {
    try {
        return FromWav(bytes, std::move(name));
    } catch (const corelib::InvalidDataException&) {
        return {};
    }
}

Ref<AudioClip> AudioClip::Decode(std::span<const std::uint8_t> bytes, AudioType type, std::string name) {
    // The size test comes first so that memcmp cannot read past a short buffer. The tag matters
    // only for Unknown; a declared Wav goes to the decoder without it.
    bool riff = bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0;
    if (type == AudioType::Wav || (type == AudioType::Unknown && riff)) return TryFromWav(bytes, std::move(name));
    return {};
}

float AudioClip::length() const noexcept {
    return pcm_->frequency > 0 ? static_cast<float>(static_cast<double>(samples()) / pcm_->frequency) : 0.0f;
}

bool AudioClip::GetData(std::span<float> out, int offsetSamples) const {
    // An offset equal to samples() is accepted and copies nothing. For 100 stereo frames, offset
    // 90 gives start 180 and leaves at most 20 values.
    if (offsetSamples < 0 || offsetSamples > samples()) return false;
    std::size_t start = static_cast<std::size_t>(offsetSamples) * static_cast<std::size_t>(pcm_->channels);
    std::size_t n = std::min(out.size(), pcm_->samples.size() - start);
    std::copy_n(pcm_->samples.begin() + static_cast<std::ptrdiff_t>(start), n, out.begin());
    return true;
}

bool AudioClip::SetData(std::span<const float> data, int offsetSamples) {
    if (offsetSamples < 0 || offsetSamples > samples()) return false;
    std::size_t start = static_cast<std::size_t>(offsetSamples) * static_cast<std::size_t>(pcm_->channels);
    // The range check above keeps start within the vector; otherwise this unsigned subtraction
    // would wrap. The write goes into the shared block, so holders of sharedData() see it.
    std::size_t n = std::min(data.size(), pcm_->samples.size() - start);
    std::copy_n(data.begin(), n, pcm_->samples.begin() + static_cast<std::ptrdiff_t>(start));
    return true;
}

// Passing *pcm_ by value copies the samples into a new block, so SetData on the clone leaves this
// clip unchanged.
std::shared_ptr<Object> AudioClip::CloneObject() const { return std::make_shared<AudioClip>(name(), *pcm_); }

}  // namespace torvex
