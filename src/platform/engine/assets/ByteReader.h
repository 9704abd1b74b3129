#pragma once
// Length-checked little-endian reads over a byte span. Every read past the end throws
// corelib::InvalidDataException naming what was being read.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace torvex {

class ByteReader {
public:
    // `what` names the data in error texts ("asset bundle", "texture 'hero'").
    ByteReader(std::span<const std::uint8_t> bytes, std::string what);

    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    std::uint64_t U64();
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    float F32();
    double F64();
    bool Bool();
    // The next n bytes.
    std::span<const std::uint8_t> Bytes(std::size_t n);
    // A u32 length, then that many bytes.
    std::string String();
    std::span<const std::uint8_t> Blob();
    // A u32 count of elements of elemSize bytes each, checked against what is left.
    std::uint32_t Count(std::size_t elemSize);

    std::size_t Position() const noexcept { return pos_; }
    std::size_t Remaining() const noexcept { return bytes_.size() - pos_; }
    bool AtEnd() const noexcept { return pos_ == bytes_.size(); }
    // Throws unless every byte was read.
    void ExpectEnd() const;
    [[noreturn]] void Fail(std::string_view problem) const;

private:
    void Need(std::size_t n, std::string_view field) const;

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    std::string what_;
};

}  // namespace torvex
