/*
 * Computes a CRC-16 one byte at a time through a lookup table and keeps it as a two-byte trailer
 * behind the data. Appending and checking go through the same routine, so what AddCRC16 builds,
 * CheckAndStripCRC16 accepts and cuts back to the original bytes.
 */
#include "util/CRC.h"

#include "util/CrcTable.h"

namespace vask::util {

namespace {
uint16_t Crc16(ByteSpan data) {
    uint32_t h = 0xFFFF;
    for (const uint8_t b : data) h = (h >> 8) ^ CRC::CRC16_TABLE[(b ^ h) & 0xFF];
    return static_cast<uint16_t>(~h & 0xFFFF);
}
}  // namespace

const std::array<uint16_t, 256> CRC::CRC16_TABLE = detail::MakeReflectedCrcTable<uint16_t>(0x8408);

int32_t CRC::CalculateCRC16(ByteSpan data, int32_t count) {
    if (data.empty()) return 0;
    const size_t n = count <= 0 ? data.size() : std::min(data.size(), static_cast<size_t>(count));
    return Crc16(data.first(n));
}

Bytes CRC::AddCRC16(ByteSpan data) {
    if (data.empty()) return {};
    Bytes out;
    out.reserve(data.size() + 2);
    out.assign(data.begin(), data.end());
    const uint16_t crc = Crc16(data);
    out.push_back(static_cast<uint8_t>(crc & 0xFF));
    out.push_back(static_cast<uint8_t>(crc >> 8));
    return out;
}

bool CRC::CheckAndStripCRC16(Bytes& data) {
    // Two bytes would be a trailer with nothing before it, which AddCRC16 never makes.
    if (data.size() <= 2) return false;
    const size_t n = data.size() - 2;
    const uint16_t stored = static_cast<uint16_t>(data[n] | (data[n + 1] << 8));
    if (Crc16(ByteSpan(data).first(n)) != stored) return false;
    data.resize(n);
    return true;
}

}  // namespace vask::util
