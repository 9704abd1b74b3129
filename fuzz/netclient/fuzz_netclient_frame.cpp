// The frame reader over a hostile stream: descrambling, bounded inflation and the envelope.
// It yields envelopes or refuses cleanly, and never inflates past the frame limit.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/corelib/Exceptions.h"
#include "platform/netclient/Frame.h"

namespace {

// Flips every byte, so encrypted frames take another path than plain ones.
class Flip : public netclient::PacketEncrypter {
public:
    void Encrypt(netclient::PacketBody& body) override { Run(body); }
    void Decrypt(netclient::PacketBody& body) override { Run(body); }

private:
    static void Run(netclient::PacketBody& body) {
        for (auto& b : body.bytes) b = static_cast<uint8_t>(~b);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    netclient::FrameCodec codec;
    netclient::FrameLimits limits;
    limits.maxBody = 1u << 16;
    limits.codec.maxDepth = 16;
    limits.codec.maxElements = 4096;
    limits.codec.maxTotalBytes = limits.maxBody;
    codec.SetLimits(limits);
    // The first byte picks the encrypter and how the stream is cut into reads.
    if (data[0] & 1) codec.SetPacketEncrypter(std::make_shared<Flip>());
    const size_t step = 1 + (data[0] >> 1);
    netclient::FrameReader reader(codec);
    try {
        for (size_t at = 1; at < size; at += step) {
            reader.Append({data + at, std::min(step, size - at)});
            while (auto env = reader.Next()) {
                // What was read writes and reads back as the same envelope.
                codec.SetCompressionThreshold(64);
                const auto frame = codec.WriteFrame(*env);
                if (!(*codec.ReadFrame(frame).data == *env->data)) std::abort();
            }
        }
    } catch (const corelib::InvalidDataException&) {
    }
    return 0;
}
