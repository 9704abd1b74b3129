// WAV decoding over hostile bytes: a file decodes or is refused with InvalidDataException;
// what decodes encodes as 16-bit PCM and decodes back with the same shape.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/assets/WavCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using torvex::WavCodec;
    torvex::PcmData pcm;
    try {
        pcm = WavCodec::Decode(std::span<const std::uint8_t>(data, size));
    } catch (const corelib::InvalidDataException&) {
        return 0;
    }
    std::vector<std::uint8_t> encoded;
    try {
        encoded = WavCodec::Encode16(pcm);
    } catch (const corelib::ArgumentException&) {
        return 0;  // a sample rate whose byte rate does not fit the header
    }
    const auto again = WavCodec::Decode(encoded);
    if (again.channels != pcm.channels || again.frequency != pcm.frequency || again.frames() != pcm.frames())
        __builtin_trap();
    return 0;
}
