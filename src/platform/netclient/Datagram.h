#pragma once
// UDP datagrams: a 3-byte header (the frame flags, then the big-endian payload length) and the
// payload. The payload is an envelope sealed as a frame body is (compressed over the threshold,
// scrambled when a key is set).

#include <cstdint>
#include <span>
#include <vector>

#include "platform/netclient/Frame.h"

namespace netclient {

inline constexpr size_t kDatagramHeaderSize = 3;
inline constexpr size_t kMaxDatagramPayload = 65535;

struct Datagram {
    uint8_t flags = 0;
    std::vector<uint8_t> payload;
};

// Throws corelib::InvalidOperationException for bad flags or a payload over 65,535 bytes.
std::vector<uint8_t> WriteDatagram(uint8_t flags, std::span<const uint8_t> payload);
// Splits a packet; refuses (corelib::InvalidDataException) fewer than 3 bytes, bad flags and
// a length that does not match the bytes after the header.
Datagram ParseDatagram(std::span<const uint8_t> packet);

std::vector<uint8_t> EncodeDatagram(const Envelope& env, const FrameCodec& codec);
// What the default UDP data handler does with a packet: parse, descramble, inflate (up to
// 65,535 bytes), decode the envelope.
Envelope DecodeDatagram(std::span<const uint8_t> packet, const FrameCodec& codec);

}  // namespace netclient
