/*
 * Converts between WAV bytes and interleaved float samples. Decode walks the chunks after the
 * 12-byte file header up to the first data chunk, checks the format it found, and then turns each
 * sample into a float, scaling integer ones to the range -1 to 1. Encode16 goes the other way and
 * writes a fixed 44-byte header followed by 16-bit PCM. Input that fails the checks raises
 * InvalidDataException in Decode and ArgumentException in Encode16.
 */
#include "platform/engine/assets/WavCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/assets/ByteReader.h"
#include "platform/engine/assets/ByteWriter.h"

namespace torvex {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr int kMaxChannels = 32;

// Does not return, so code after a check can rely on it, such as the dereference of fmt in Decode.
[[noreturn]] void Bad(const std::string& why) { throw corelib::InvalidDataException("Not a usable WAV file: " + why + "."); }

struct Format {
    std::uint16_t code = 0;
    int channels = 0;
    int frequency = 0;
    int bits = 0;
    int blockAlign = 0;
};

}  // namespace

PcmData WavCodec::Decode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        Bad("the RIFF/WAVE signature is missing");
    // The RIFF size field in bytes 4 to 7 is not consulted; each chunk size is checked against the
    // bytes really present.
    ByteReader r(bytes.subspan(12), "WAV file");
    std::optional<Format> fmt;
    std::span<const std::uint8_t> data;
    bool haveData = false;
    // Stops at the first data chunk, so a format chunk placed after it is not seen and counts as
    // missing.
    while (r.Remaining() >= 8 && !haveData) {
        auto id = r.Bytes(4);
        std::uint32_t size = r.U32();
        if (size > r.Remaining()) {
            if (std::memcmp(id.data(), "data", 4) == 0) Bad("the sample data is truncated");
            Bad("a chunk is truncated");
        }
        auto chunk = r.Bytes(size);
        // A 3-byte chunk thus takes 4 bytes, but the pad byte may be absent at the end of the
        // file.
        if (size % 2 == 1 && r.Remaining() > 0) r.U8();  // chunks are padded to even sizes
        if (std::memcmp(id.data(), "fmt ", 4) == 0) {
            ByteReader f(chunk, "WAV format chunk");
            Format x;
            x.code = f.U16();
            x.channels = f.U16();
            // Capped at the largest int, since a bigger rate would turn negative in the cast.
            x.frequency = static_cast<int>(std::min<std::uint32_t>(f.U32(), 0x7FFFFFFF));
            f.U32();  // byte rate
            x.blockAlign = f.U16();
            x.bits = f.U16();
            if (x.code == kFormatExtensible) {
                // Covers the four fields read below: 2 + 2 + 4 + 2 bytes.
                if (f.Remaining() < 10) Bad("the extensible format header is short");
                f.U16();  // extension size
                f.U16();  // valid bits
                f.U32();  // channel mask
                x.code = f.U16();  // first two bytes of the sub-format GUID
            }
            fmt = x;
        } else if (std::memcmp(id.data(), "data", 4) == 0) {
            data = chunk;
            haveData = true;
        }
    }
    if (!fmt) Bad("the format chunk is missing");
    if (!haveData) Bad("the data chunk is missing");
    const Format& f = *fmt;
    if (f.code != kFormatPcm && f.code != kFormatFloat) Bad("format code " + std::to_string(f.code) + " is not supported");
    if (f.channels < 1 || f.channels > kMaxChannels) Bad("channel count " + std::to_string(f.channels) + " is out of range");
    if (f.frequency < 1) Bad("the sample rate is zero");
    bool okBits = f.code == kFormatFloat ? f.bits == 32 : (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    if (!okBits) Bad(std::to_string(f.bits) + "-bit samples are not supported");
    int bytesPer = f.bits / 8;
    // 16-bit stereo must give 2 * 2 = 4. As channels and bits are already checked, this also keeps
    // the divisor below from being zero.
    if (f.blockAlign != bytesPer * f.channels) Bad("the block alignment does not match the sample size");

    PcmData out;
    out.channels = f.channels;
    out.frequency = f.frequency;
    // Rounds down to whole frames: 10 bytes at a block alignment of 4 give 2 frames, and the last
    // 2 bytes are dropped.
    std::size_t frames = data.size() / static_cast<std::size_t>(f.blockAlign);
    std::size_t n = frames * static_cast<std::size_t>(f.channels);
    out.samples.resize(n);
    const std::uint8_t* p = data.data();
    for (std::size_t i = 0; i < n; ++i, p += bytesPer) {
        float s = 0.0f;
        switch (f.bits) {
            // 8-bit samples are unsigned with silence at 128: 0 gives -1 and 255 gives about
            // 0.992.
            case 8: s = (static_cast<float>(p[0]) - 128.0f) / 128.0f; break;
            case 16: s = static_cast<float>(static_cast<std::int16_t>(p[0] | (p[1] << 8))) / 32768.0f; break;
            case 24: {
                std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                  (static_cast<std::uint32_t>(p[2]) << 16);
                // The shift puts the sample's sign bit at bit 31 and the division brings the value
                // back: FF FF FF becomes -256, then -1.
                std::int32_t v = static_cast<std::int32_t>(u << 8) / 256;
                s = static_cast<float>(v) / 8388608.0f;
                break;
            }
            case 32: {
                std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                  (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
                if (f.code == kFormatFloat) {
                    std::memcpy(&s, &u, 4);
                    // NaN and infinities become silence; finite values beyond -1 to 1 pass
                    // unchanged.
                    if (!std::isfinite(s)) s = 0.0f;
                } else {
                    // Divided as a double, which holds any 32-bit integer exactly, so rounding
                    // happens just once, on the way to float.
                    s = static_cast<float>(static_cast<double>(static_cast<std::int32_t>(u)) / 2147483648.0);
                }
                break;
            }
            default: break;
        }
        out.samples[i] = s;
    }
    return out;
}

std::vector<std::uint8_t> WavCodec::Encode16(const PcmData& pcm) {
    if (pcm.channels < 1 || pcm.channels > kMaxChannels || pcm.frequency < 1)
        throw corelib::ArgumentException("Channels and frequency must be positive.", "pcm");
    // The header's sizes are 32-bit fields.
    const std::uint64_t frames = static_cast<std::uint64_t>(pcm.frames());
    // The sizes are computed in 64 bits so that the limits below are tested before anything is
    // narrowed. At most 32 channels keeps this value within its 16-bit field.
    const std::uint64_t blockAlign = static_cast<std::uint64_t>(pcm.channels) * 2;
    const std::uint64_t dataSize = frames * blockAlign;
    const std::uint64_t byteRate = static_cast<std::uint64_t>(pcm.frequency) * blockAlign;
    if (36 + dataSize > UINT32_MAX)
        throw corelib::ArgumentException("The samples do not fit in a WAV file.", "pcm");
    if (byteRate > UINT32_MAX)
        throw corelib::ArgumentException("The byte rate of " + std::to_string(pcm.frequency) + " Hz and " +
                                             std::to_string(pcm.channels) + " channels does not fit in a WAV file.",
                                         "pcm");
    ByteWriter w;
    w.Bytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("RIFF"), 4));
    // Counts what follows this field apart from the samples: 4 for WAVE, 24 for the format chunk
    // and 8 for the data chunk's header.
    w.U32(static_cast<std::uint32_t>(36 + dataSize));
    w.Bytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("WAVEfmt "), 8));
    w.U32(16);
    w.U16(kFormatPcm);
    w.U16(static_cast<std::uint16_t>(pcm.channels));
    w.U32(static_cast<std::uint32_t>(pcm.frequency));
    w.U32(static_cast<std::uint32_t>(byteRate));
    w.U16(static_cast<std::uint16_t>(blockAlign));
    w.U16(16);
    w.Bytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("data"), 4));
    w.U32(static_cast<std::uint32_t>(dataSize));
    const std::size_t n = static_cast<std::size_t>(frames) * static_cast<std::size_t>(pcm.channels);
    for (std::size_t i = 0; i < n; ++i) {
        // Clamping keeps the scaled value within 16 bits. 1 becomes 32767 and -1 becomes -32767,
        // while Decode divides by 32768, so full scale reads back slightly lower.
        float s = std::clamp(pcm.samples[i], -1.0f, 1.0f);
        w.U16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s * 32767.0f))));
    }
    return w.Take();
}

}  // namespace torvex
