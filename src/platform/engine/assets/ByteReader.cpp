/*
 * Holds the two sides of one little-endian encoding: ByteReader takes values off a span and
 * ByteWriter appends them to a growing buffer. The reader moves a single position forward and
 * checks the bytes left through Need before it touches them. Integers are built from shifts, so
 * the bytes do not depend on the host's byte order. Texts and blocks share one form, a 32-bit
 * length and then the bytes.
 */
#include "platform/engine/assets/ByteReader.h"

#include <cstring>
#include <limits>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/assets/ByteWriter.h"

namespace torvex {

// The bytes are not copied: they must outlive the reader and the views that Bytes and Blob return.
ByteReader::ByteReader(std::span<const std::uint8_t> bytes, std::string what)
    : bytes_(bytes), what_(std::move(what)) {}

void ByteReader::Fail(std::string_view problem) const {
    throw corelib::InvalidDataException(what_ + ": " + std::string(problem));
}

// Compares with what is left instead of adding n to pos_, a sum that could wrap around for a huge
// n.
void ByteReader::Need(std::size_t n, std::string_view field) const {
    if (n > Remaining())
        Fail("truncated (" + std::string(field) + " needs " + std::to_string(n) + " bytes at offset " +
             std::to_string(pos_) + ", " + std::to_string(Remaining()) + " left)");
}

std::uint8_t ByteReader::U8() {
    Need(1, "byte");
    return bytes_[pos_++];
}

std::uint16_t ByteReader::U16() {
    Need(2, "16-bit value");
    std::uint16_t v = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

std::uint32_t ByteReader::U32() {
    Need(4, "32-bit value");
    std::uint32_t v = 0;
    // Goes from the last byte to the first, so the first ends up lowest: 78 56 34 12 gives
    // 0x12345678.
    for (int i = 3; i >= 0; --i) v = (v << 8) | bytes_[pos_ + static_cast<std::size_t>(i)];
    pos_ += 4;
    return v;
}

std::uint64_t ByteReader::U64() {
    Need(8, "64-bit value");
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | bytes_[pos_ + static_cast<std::size_t>(i)];
    pos_ += 8;
    return v;
}

float ByteReader::F32() {
    std::uint32_t u = U32();
    float f;
    // Copies the bit pattern; reading the integer through a float pointer would break the aliasing
    // rules.
    std::memcpy(&f, &u, sizeof f);
    return f;
}

double ByteReader::F64() {
    std::uint64_t u = U64();
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

// Accepts only 0 and 1, which helps to catch a reader that has lost its place in the data.
bool ByteReader::Bool() {
    std::uint8_t b = U8();
    if (b > 1) Fail("bad flag value " + std::to_string(b));
    return b == 1;
}

std::span<const std::uint8_t> ByteReader::Bytes(std::size_t n) {
    Need(n, "block");
    auto s = bytes_.subspan(pos_, n);
    pos_ += n;
    return s;
}

// The text is copied out, with NUL bytes kept and no check of its encoding.
std::string ByteReader::String() {
    auto b = Blob();
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

std::span<const std::uint8_t> ByteReader::Blob() {
    std::uint32_t n = U32();
    // Bytes checks again; this call is here so that the error names a text or block.
    Need(n, "text or block");
    return Bytes(n);
}

// Divides instead of multiplying, so a large count cannot overflow: with 100 bytes left and
// elemSize 9, 11 passes and 12 fails. For elements of varying size pass the smallest; 0 turns the
// check off.
std::uint32_t ByteReader::Count(std::size_t elemSize) {
    std::uint32_t n = U32();
    if (elemSize > 0 && n > Remaining() / elemSize)
        Fail("count " + std::to_string(n) + " exceeds the " + std::to_string(Remaining()) + " bytes left");
    return n;
}

void ByteReader::ExpectEnd() const {
    if (!AtEnd()) Fail(std::to_string(Remaining()) + " unexpected bytes at offset " + std::to_string(pos_));
}

void ByteWriter::U16(std::uint16_t v) {
    out_.push_back(static_cast<std::uint8_t>(v));
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::U32(std::uint32_t v) {
    // Lowest byte first, the order ByteReader::U32 expects.
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::U64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::F32(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    U32(u);
}

void ByteWriter::F64(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    U64(u);
}

// Grow, then copy: GCC 12 at -O2 cannot follow vector::insert from a span and warns of an overflow.
void ByteWriter::Bytes(std::span<const std::uint8_t> b) {
    // The data pointer of an empty span may be null, which memcpy does not allow even for zero
    // bytes.
    if (b.empty()) return;
    const std::size_t at = out_.size();
    // May move the buffer, so `b` must not be a view of this writer's own data.
    out_.resize(at + b.size());
    std::memcpy(out_.data() + at, b.data(), b.size());
}

void ByteWriter::String(std::string_view s) {
    Blob(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
}

void ByteWriter::Blob(std::span<const std::uint8_t> b) {
    // Checked before the length is written, so a refused block leaves the buffer unchanged.
    if (b.size() > std::numeric_limits<std::uint32_t>::max())
        throw corelib::ArgumentOutOfRangeException("bytes", "A block longer than 4 GiB cannot be written.");
    U32(static_cast<std::uint32_t>(b.size()));
    Bytes(b);
}

// Overwrites four bytes already written, for a value known only later. The index is not checked:
// pos + 4 must not exceed the bytes written so far.
void ByteWriter::PatchU32(std::size_t pos, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_[pos + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace torvex
