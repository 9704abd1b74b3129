/*
 * Turns envelopes into single UDP packets and back. Sending encodes the envelope, has the frame
 * codec seal it and puts the header in front; receiving reverses these steps and checks the header
 * before it opens the payload. Because a packet arrives whole, its length must match exactly, with
 * no waiting for more bytes.
 */
#include "platform/netclient/Datagram.h"

#include <string>

#include "platform/corelib/Exceptions.h"

namespace netclient {

std::vector<uint8_t> WriteDatagram(uint8_t flags, std::span<const uint8_t> payload) {
    if (!KnownFlags(flags)) throw corelib::InvalidOperationException("datagram: " + BadFlagsText(flags));
    // The length field has two bytes, so 65535 is the most it can state.
    if (payload.size() > kMaxDatagramPayload)
        throw corelib::InvalidOperationException("datagram: payload of " + std::to_string(payload.size()) +
                                                 " bytes is too long");
    std::vector<uint8_t> out;
    out.reserve(kDatagramHeaderSize + payload.size());
    out.push_back(flags);
    // High byte first: 300 payload bytes give 0x01, 0x2c and a packet of 303 bytes.
    out.push_back(static_cast<uint8_t>(payload.size() >> 8));
    out.push_back(static_cast<uint8_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Datagram ParseDatagram(std::span<const uint8_t> packet) {
    if (packet.size() < kDatagramHeaderSize)
        throw corelib::InvalidDataException("datagram: " + std::to_string(packet.size()) +
                                            " bytes, shorter than its header");
    if (!KnownFlags(packet[0])) throw corelib::InvalidDataException("datagram: " + BadFlagsText(packet[0]));
    const size_t n = (size_t{packet[1]} << 8) | packet[2];
    // The subtraction cannot wrap, as packets shorter than the header were refused above.
    if (n != packet.size() - kDatagramHeaderSize)
        throw corelib::InvalidDataException("datagram: length " + std::to_string(n) + " does not match its " +
                                            std::to_string(packet.size() - kDatagramHeaderSize) + " payload bytes");
    return Datagram{packet[0], {packet.begin() + kDatagramHeaderSize, packet.end()}};
}

std::vector<uint8_t> EncodeDatagram(const Envelope& env, const FrameCodec& codec) {
    PacketBody body{EncodeObject(*EnvelopeToObject(env), codec.Limits().codec.maxDepth), false};
    const uint8_t flags = codec.SealBody(body);
    // The size check in this call sees the sealed bytes, so a compressed payload counts at its
    // compressed size.
    return WriteDatagram(flags, body.bytes);
}

Envelope DecodeDatagram(std::span<const uint8_t> packet, const FrameCodec& codec) {
    Datagram d = ParseDatagram(packet);
    PacketBody body{std::move(d.payload), false};
    try {
        codec.OpenBody(d.flags, body, kMaxDatagramPayload);
    } catch (const corelib::InvalidDataException& e) {
        // Rethrown only to put the prefix on the message; errors from decoding the envelope below
        // pass without it.
        throw corelib::InvalidDataException(std::string("datagram: ") + e.what());
    }
    return EnvelopeFromObject(*DecodeObject(body.bytes, codec.Limits().codec));
}

}  // namespace netclient
