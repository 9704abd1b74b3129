#pragma once
// Audio clips: PCM samples (float, interleaved) with channels and frequency. The samples are
// shared: a sound already playing keeps them after its clip is destroyed.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/corelib/Type.h"
#include "platform/engine/Object.h"
#include "platform/engine/assets/WavCodec.h"

namespace torvex {

// Encodings a download can name, by the engine's numbers: Unknown 0 (the bytes decide), Wav 1,
// OggVorbis 2, Mpeg 3, Aiff 4. Only WAV decodes here; the others give no clip.
enum class AudioType : int { Unknown = 0, Wav = 1, OggVorbis = 2, Mpeg = 3, Aiff = 4 };

class AudioClip : public Object {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // A silent clip of lengthSamples frames. Throws ArgumentException for 0 frames, channels
    // outside 1..32 or a frequency that is not positive.
    static Ref<AudioClip> Create(std::string name, int lengthSamples, int channels, int frequency, bool stream = false);
    // A clip decoded from WAV bytes; throws corelib::InvalidDataException with the reason.
    static Ref<AudioClip> FromWav(std::span<const std::uint8_t> bytes, std::string name = {});
    // As FromWav, but none for bytes that are not a usable WAV file.
    static Ref<AudioClip> TryFromWav(std::span<const std::uint8_t> bytes, std::string name = {});
    // Decodes `bytes` of the given type (Unknown: judged by the bytes); none when it cannot.
    static Ref<AudioClip> Decode(std::span<const std::uint8_t> bytes, AudioType type, std::string name = {});

    AudioClip(std::string name, PcmData pcm);

    // Frames per channel.
    int samples() const noexcept { return pcm_->frames(); }
    int channels() const noexcept { return pcm_->channels; }
    int frequency() const noexcept { return pcm_->frequency; }
    // Seconds: samples / frequency.
    float length() const noexcept;
    // Copies min(out.size(), samples * channels - offset * channels) values starting at frame
    // `offset`; false (nothing copied) for an offset outside the clip.
    bool GetData(std::span<float> out, int offsetSamples) const;
    // Writes min(data.size(), what fits) values starting at frame `offset`.
    bool SetData(std::span<const float> data, int offsetSamples);
    const std::vector<float>& data() const noexcept { return pcm_->samples; }
    // The samples themselves, for playback that must outlive the clip.
    std::shared_ptr<const PcmData> sharedData() const noexcept { return pcm_; }

protected:
    std::shared_ptr<Object> CloneObject() const override;

private:
    std::shared_ptr<PcmData> pcm_;
};

}  // namespace torvex
