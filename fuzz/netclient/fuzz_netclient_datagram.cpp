// The datagram parser and the default UDP data handler's decoding over hostile packets.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/corelib/Exceptions.h"
#include "platform/netclient/Datagram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> packet(data, size);
    // A payload must be everything after the header, and the flags with the payload must determine
    // the packet, so writing them again has to give the same bytes.
    try {
        const auto d = netclient::ParseDatagram(packet);
        if (d.payload.size() + netclient::kDatagramHeaderSize != size) std::abort();
        const auto again = netclient::WriteDatagram(d.flags, d.payload);
        if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
    } catch (const corelib::InvalidDataException&) {
        return 0;
    }
    // Only packets that parsed get here; decoding may still refuse one, but an envelope it returns
    // must carry data.
    netclient::FrameCodec codec;
    try {
        const auto env = netclient::DecodeDatagram(packet, codec);
        if (!env.data) std::abort();
    } catch (const corelib::InvalidDataException&) {
    }
    return 0;
}
