#pragma once
// Little-endian writes into a growing byte vector (the counterpart of ByteReader).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace torvex {

class ByteWriter {
public:
    void U8(std::uint8_t v) { out_.push_back(v); }
    void U16(std::uint16_t v);
    void U32(std::uint32_t v);
    void U64(std::uint64_t v);
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void F32(float v);
    void F64(double v);
    void Bool(bool v) { U8(v ? 1 : 0); }
    void Bytes(std::span<const std::uint8_t> b);
    // A u32 length, then the bytes.
    void String(std::string_view s);
    void Blob(std::span<const std::uint8_t> b);
    // Overwrites 4 bytes at `pos` (a length reserved earlier).
    void PatchU32(std::size_t pos, std::uint32_t v);

    std::size_t Size() const noexcept { return out_.size(); }
    const std::vector<std::uint8_t>& Data() const noexcept { return out_; }
    std::vector<std::uint8_t> Take() { return std::move(out_); }

private:
    std::vector<std::uint8_t> out_;
};

}  // namespace torvex
