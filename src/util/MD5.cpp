/*
 * Computes MD5 digests, either in one call or over data that arrives in pieces. Initialize loads
 * the starting state, Update feeds whole 64-byte blocks to Blocks and keeps the remainder in
 * buffer_, and Final pads the message, emits the digest and resets the object. bytes_ counts the
 * message length and, modulo 64, also tells how much of buffer_ is filled, so the two must change
 * together. The object holds running state, so calls for different messages must not be
 * interleaved on one instance.
 */
#include "util/MD5.h"

#include <cstring>

#include "platform/corelib/Exceptions.h"

namespace vask::util {

namespace {

// Assembles the word byte by byte, so the result depends on neither host byte order nor pointer
// alignment: 01 02 03 04 gives 0x04030201.
inline uint32_t Load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// s must stay within 1 to 31, because a shift by 32 is undefined; the steps below use 4 to 23.
inline uint32_t Rotl(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

// Bitwise choice without a branch: where x is 1 the result is z ^ y ^ z = y, where x is 0 it is z.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
// The same choice with z as selector: x where z is 1, y where it is 0.
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// Expands to two statements, so it cannot be the body of an unbraced if or loop. Only the argument
// passed as a changes.
#define VASK_MD5_STEP(f, a, b, c, d, x, t, s) \
    a += f(b, c, d) + (x) + (t);              \
    a = Rotl(a, s) + b

}  // namespace

void MD5::Initialize() {
    state_[0] = 0x67452301;
    state_[1] = 0xefcdab89;
    state_[2] = 0x98badcfe;
    state_[3] = 0x10325476;
    bytes_ = 0;
}

// Reads blocks * 64 bytes from p and folds them into state_. It leaves bytes_ alone; counting is
// Update's job.
void MD5::Blocks(const uint8_t* p, size_t blocks) {
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (; blocks > 0; --blocks, p += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i) x[i] = Load32(p + 4 * i);
        // The values from before this block are added back after the 64 steps.
        const uint32_t aa = a, bb = b, cc = c, dd = d;

        // Round one takes the words in order. The register arguments rotate from step to step, so
        // each group of four steps updates a, d, c and b once without moving values between
        // variables.
        VASK_MD5_STEP(F, a, b, c, d, x[0], 0xd76aa478, 7);
        VASK_MD5_STEP(F, d, a, b, c, x[1], 0xe8c7b756, 12);
        VASK_MD5_STEP(F, c, d, a, b, x[2], 0x242070db, 17);
        VASK_MD5_STEP(F, b, c, d, a, x[3], 0xc1bdceee, 22);
        VASK_MD5_STEP(F, a, b, c, d, x[4], 0xf57c0faf, 7);
        VASK_MD5_STEP(F, d, a, b, c, x[5], 0x4787c62a, 12);
        VASK_MD5_STEP(F, c, d, a, b, x[6], 0xa8304613, 17);
        VASK_MD5_STEP(F, b, c, d, a, x[7], 0xfd469501, 22);
        VASK_MD5_STEP(F, a, b, c, d, x[8], 0x698098d8, 7);
        VASK_MD5_STEP(F, d, a, b, c, x[9], 0x8b44f7af, 12);
        VASK_MD5_STEP(F, c, d, a, b, x[10], 0xffff5bb1, 17);
        VASK_MD5_STEP(F, b, c, d, a, x[11], 0x895cd7be, 22);
        VASK_MD5_STEP(F, a, b, c, d, x[12], 0x6b901122, 7);
        VASK_MD5_STEP(F, d, a, b, c, x[13], 0xfd987193, 12);
        VASK_MD5_STEP(F, c, d, a, b, x[14], 0xa679438e, 17);
        VASK_MD5_STEP(F, b, c, d, a, x[15], 0x49b40821, 22);

        // Round two takes word (5i + 1) mod 16 for i from 0: 1, 6, 11, 0 and so on.
        VASK_MD5_STEP(G, a, b, c, d, x[1], 0xf61e2562, 5);
        VASK_MD5_STEP(G, d, a, b, c, x[6], 0xc040b340, 9);
        VASK_MD5_STEP(G, c, d, a, b, x[11], 0x265e5a51, 14);
        VASK_MD5_STEP(G, b, c, d, a, x[0], 0xe9b6c7aa, 20);
        VASK_MD5_STEP(G, a, b, c, d, x[5], 0xd62f105d, 5);
        VASK_MD5_STEP(G, d, a, b, c, x[10], 0x02441453, 9);
        VASK_MD5_STEP(G, c, d, a, b, x[15], 0xd8a1e681, 14);
        VASK_MD5_STEP(G, b, c, d, a, x[4], 0xe7d3fbc8, 20);
        VASK_MD5_STEP(G, a, b, c, d, x[9], 0x21e1cde6, 5);
        VASK_MD5_STEP(G, d, a, b, c, x[14], 0xc33707d6, 9);
        VASK_MD5_STEP(G, c, d, a, b, x[3], 0xf4d50d87, 14);
        VASK_MD5_STEP(G, b, c, d, a, x[8], 0x455a14ed, 20);
        VASK_MD5_STEP(G, a, b, c, d, x[13], 0xa9e3e905, 5);
        VASK_MD5_STEP(G, d, a, b, c, x[2], 0xfcefa3f8, 9);
        VASK_MD5_STEP(G, c, d, a, b, x[7], 0x676f02d9, 14);
        VASK_MD5_STEP(G, b, c, d, a, x[12], 0x8d2a4c8a, 20);

        // Round three takes word (3i + 5) mod 16: 5, 8, 11, 14, 1 and so on.
        VASK_MD5_STEP(H, a, b, c, d, x[5], 0xfffa3942, 4);
        VASK_MD5_STEP(H, d, a, b, c, x[8], 0x8771f681, 11);
        VASK_MD5_STEP(H, c, d, a, b, x[11], 0x6d9d6122, 16);
        VASK_MD5_STEP(H, b, c, d, a, x[14], 0xfde5380c, 23);
        VASK_MD5_STEP(H, a, b, c, d, x[1], 0xa4beea44, 4);
        VASK_MD5_STEP(H, d, a, b, c, x[4], 0x4bdecfa9, 11);
        VASK_MD5_STEP(H, c, d, a, b, x[7], 0xf6bb4b60, 16);
        VASK_MD5_STEP(H, b, c, d, a, x[10], 0xbebfbc70, 23);
        VASK_MD5_STEP(H, a, b, c, d, x[13], 0x289b7ec6, 4);
        VASK_MD5_STEP(H, d, a, b, c, x[0], 0xeaa127fa, 11);
        VASK_MD5_STEP(H, c, d, a, b, x[3], 0xd4ef3085, 16);
        VASK_MD5_STEP(H, b, c, d, a, x[6], 0x04881d05, 23);
        VASK_MD5_STEP(H, a, b, c, d, x[9], 0xd9d4d039, 4);
        VASK_MD5_STEP(H, d, a, b, c, x[12], 0xe6db99e5, 11);
        VASK_MD5_STEP(H, c, d, a, b, x[15], 0x1fa27cf8, 16);
        VASK_MD5_STEP(H, b, c, d, a, x[2], 0xc4ac5665, 23);

        // Round four takes word 7i mod 16: 0, 7, 14, 5 and so on.
        VASK_MD5_STEP(I, a, b, c, d, x[0], 0xf4292244, 6);
        VASK_MD5_STEP(I, d, a, b, c, x[7], 0x432aff97, 10);
        VASK_MD5_STEP(I, c, d, a, b, x[14], 0xab9423a7, 15);
        VASK_MD5_STEP(I, b, c, d, a, x[5], 0xfc93a039, 21);
        VASK_MD5_STEP(I, a, b, c, d, x[12], 0x655b59c3, 6);
        VASK_MD5_STEP(I, d, a, b, c, x[3], 0x8f0ccc92, 10);
        VASK_MD5_STEP(I, c, d, a, b, x[10], 0xffeff47d, 15);
        VASK_MD5_STEP(I, b, c, d, a, x[1], 0x85845dd1, 21);
        VASK_MD5_STEP(I, a, b, c, d, x[8], 0x6fa87e4f, 6);
        VASK_MD5_STEP(I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
        VASK_MD5_STEP(I, c, d, a, b, x[6], 0xa3014314, 15);
        VASK_MD5_STEP(I, b, c, d, a, x[13], 0x4e0811a1, 21);
        VASK_MD5_STEP(I, a, b, c, d, x[4], 0xf7537e82, 6);
        VASK_MD5_STEP(I, d, a, b, c, x[11], 0xbd3af235, 10);
        VASK_MD5_STEP(I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
        VASK_MD5_STEP(I, b, c, d, a, x[9], 0xeb86d391, 21);

        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }
    state_[0] = a;
    state_[1] = b;
    state_[2] = c;
    state_[3] = d;
}

#undef VASK_MD5_STEP

// Tops up a partly filled buffer first, then hashes full blocks straight from the input, then
// stores the tail. With 60 bytes buffered and 200 arriving, 4 complete the buffer, 192 go through
// as three blocks and 4 are kept.
void MD5::Update(const uint8_t* data, size_t size) {
    if (size == 0) return;
    // Must be taken before bytes_ grows, as it describes the buffer's current fill.
    size_t used = static_cast<size_t>(bytes_ % 64);
    bytes_ += size;
    if (used > 0) {
        const size_t take = std::min(size, 64 - used);
        std::memcpy(buffer_ + used, data, take);
        data += take;
        size -= take;
        used += take;
        // Still short of a block: the bytes stay buffered, and falling through would overwrite
        // them from the start of buffer_.
        if (used < 64) return;
        Blocks(buffer_, 1);
    }
    const size_t blocks = size / 64;
    if (blocks > 0) Blocks(data, blocks);
    std::memcpy(buffer_, data + blocks * 64, size % 64);
}

MD5::Digest MD5::Final() {
    // Saved before padding, because the Update calls below also advance bytes_.
    const uint64_t bits = bytes_ * 8;
    static const uint8_t kPadding[64] = {0x80};
    const size_t used = static_cast<size_t>(bytes_ % 64);
    // Pads to 56 modulo 64, leaving exactly 8 bytes for the length. With 3 bytes used it adds 53;
    // with 60 used it adds 60, spilling into another block. The amount ranges from 1 to 64, so it
    // fits kPadding and the 0x80 marker is always written.
    Update(kPadding, used < 56 ? 56 - used : 120 - used);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bits >> (8 * i));
    // Completes the last block, so Update runs Blocks on it and state_ is final afterwards.
    Update(length, 8);
    Digest digest;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) digest[static_cast<size_t>(4 * i + k)] = static_cast<uint8_t>(state_[i] >> (8 * k));
    Initialize();
    return digest;
}

// Discards any bytes fed earlier through Update, as it restarts the state first.
MD5::Digest MD5::ComputeHash(ByteSpan buffer) {
    Initialize();
    Update(buffer.data(), buffer.size());
    return Final();
}

MD5::Digest MD5::ComputeHash(ByteSpan buffer, int32_t offset, int32_t count) {
    if (offset < 0) throw corelib::ArgumentOutOfRangeException("offset", "Non-negative number required.");
    if (count < 0) throw corelib::ArgumentOutOfRangeException("count", "Non-negative number required.");
    // Added in 64 bits, so an offset of 2147483647 with a count of 1 cannot wrap past the check.
    if (static_cast<int64_t>(offset) + count > static_cast<int64_t>(buffer.size()))
        throw corelib::ArgumentException("Offset and length were out of bounds for the array or count is greater "
                                         "than the number of elements from index to the end of the source collection.");
    return ComputeHash(buffer.subspan(static_cast<size_t>(offset), static_cast<size_t>(count)));
}

std::string MD5::GetMd5String(std::string_view source) {
    MD5 md5;
    const Digest digest = md5.ComputeHash(ByteSpan(reinterpret_cast<const uint8_t*>(source.data()), source.size()));
    static const char kHex[] = "0123456789abcdef";
    std::string out(32, '0');
    for (size_t i = 0; i < 16; ++i) {
        // High four bits first: the byte 0x4F becomes "4f".
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 0xF];
    }
    return out;
}

}  // namespace vask::util
