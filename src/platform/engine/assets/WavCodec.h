#pragma once
// WAV (RIFF) decoding into float samples: integer PCM of 8, 16, 24 or 32 bits and 32-bit
// float, plain or extensible format headers. Encoding writes 16-bit PCM (tools and tests).

#include <cstdint>
#include <span>
#include <vector>

namespace torvex {

struct PcmData {
    int channels = 0;
    int frequency = 0;
    // Interleaved, -1..1, frames() * channels values.
    std::vector<float> samples;
    int frames() const noexcept { return channels > 0 ? static_cast<int>(samples.size() / static_cast<std::size_t>(channels)) : 0; }
};

class WavCodec {
public:
    // Throws corelib::InvalidDataException with the reason for anything that is not a
    // complete WAV file of a supported encoding.
    static PcmData Decode(std::span<const std::uint8_t> bytes);
    static std::vector<std::uint8_t> Encode16(const PcmData& pcm);
};

}  // namespace torvex
