/*
 * Turns a payload into one gzip member and back, with an optional in-place scramble over the
 * finished container. Compress runs Pack and then the stride Encrypt; Decompress undoes them in
 * reverse order, so both sides need the same stride. Pack and Unpack report failure by throwing,
 * and their public callers log the exception and return no value. The scrambles chain each visited
 * byte to the one visited before it, which fixes the order in which their loops must run.
 */
#include "util/Encryption.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

#include "platform/corelib/Clock.h"
#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Text.h"
#include "util/VLogger.h"

namespace vask::util {

namespace {

constexpr size_t kHeaderSize = 10;
constexpr size_t kTrailerSize = 8;
// zlib takes at most this much per call (its counters are 32-bit).
constexpr size_t kZlibChunk = size_t{1} << 30;

// The stride form visits 0, 1, then p + p / s + 1; all positions when n < 2s.
template <class Visit>
void ForEachStridePosition(size_t n, int32_t skip, Visit visit) {
    // Callers handle position 0 themselves and reject a skip below 1, which would otherwise divide
    // by zero here. The positions depend only on n and skip, so both directions visit the same
    // ones. With skip 16 and 100 bytes these are 1 to 16, then 18, 20 and so on to 32, then 35,
    // 38: the gap widens by one with each further 16 bytes.
    const auto s = static_cast<uint64_t>(skip);
    if (static_cast<uint64_t>(n) < 2 * s) {
        for (size_t p = 1; p < n; ++p) visit(p);
        return;
    }
    for (uint64_t p = 1; p < n; p += p / s + 1) visit(static_cast<size_t>(p));
}

std::string Utf8Text(std::span<const uint8_t> bytes) {
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Ill-formed sequences become U+FFFD, as a UTF-8 decoder gives them.
    return corelib::ToUtf8(corelib::ToUtf16(raw));
}

void PutLE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t MTime(int32_t timestamp) {
    if (timestamp > 0) return static_cast<uint32_t>(timestamp);
    // The local wall clock read as if it were UTC.
    const auto& clock = corelib::Clock::Current();
    const int64_t utcMs = clock.UnixMilliseconds();
    const int64_t localMs = utcMs + int64_t{clock.LocalOffsetMinutes(utcMs)} * 60'000;
    // Rounds down before 1970 as well: -1500 ms gives -(2499 / 1000) = -2, where plain division
    // would give -1.
    const int64_t seconds = localMs >= 0 ? localMs / 1000 : -((-localMs + 999) / 1000);
    return static_cast<uint32_t>(static_cast<uint64_t>(seconds));
}

// Owns a raw deflate stream. The negative window size keeps zlib from writing a wrapper, because
// Pack writes the gzip header and trailer itself.
class Deflater {
public:
    Deflater() {
        if (deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw corelib::InvalidOperationException("deflate could not start");
    }
    ~Deflater() { deflateEnd(&z_); }
    z_stream& z() { return z_; }

private:
    z_stream z_{};
};

// Owns an inflate stream that accepts only the gzip wrapper (the added 16). In this mode zlib
// itself compares the CRC-32 and length of the trailer, so Unpack has no check of its own.
class Inflater {
public:
    Inflater() {
        if (inflateInit2(&z_, 16 + MAX_WBITS) != Z_OK) throw corelib::InvalidOperationException("inflate could not start");
    }
    ~Inflater() { inflateEnd(&z_); }
    z_stream& z() { return z_; }

private:
    z_stream z_{};
};

Bytes Pack(ByteSpan data, int32_t timestamp) {
    Deflater d;
    z_stream& z = d.z();
    const uLong bound = deflateBound(&z, static_cast<uLong>(std::min(data.size(), size_t{std::numeric_limits<uLong>::max()})));
    Bytes out(kHeaderSize + bound + kTrailerSize);
    out[0] = 0x1F;
    out[1] = 0x8B;
    out[2] = 0x08;
    out[3] = 0x00;
    PutLE32(&out[4], MTime(timestamp));
    out[8] = 0x00;
    out[9] = 0xFF;

    size_t inPos = 0, outPos = kHeaderSize;
    for (;;) {
        const size_t inChunk = std::min(data.size() - inPos, kZlibChunk);
        // Once the rest of the input fits into one call this stays true, as zlib requires: after
        // the first Z_FINISH each further call must pass it too, until Z_STREAM_END.
        const bool last = inPos + inChunk == data.size();
        if (out.size() - outPos < 64 + kTrailerSize) out.resize(out.size() * 2 + 64);
        const size_t outChunk = std::min(out.size() - kTrailerSize - outPos, kZlibChunk);
        z.next_in = const_cast<Bytef*>(data.data() + inPos);
        z.avail_in = static_cast<uInt>(inChunk);
        // Set anew in each round, since the resize above may have moved the buffer.
        z.next_out = out.data() + outPos;
        z.avail_out = static_cast<uInt>(outChunk);
        const int rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        inPos += inChunk - z.avail_in;
        outPos += outChunk - z.avail_out;
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            throw corelib::InvalidOperationException(z.msg ? z.msg : "deflate failed");
    }
    uint32_t crc = 0;
    for (size_t pos = 0; pos < data.size(); pos += kZlibChunk)
        crc = static_cast<uint32_t>(crc32_z(crc, data.data() + pos, std::min(kZlibChunk, data.size() - pos)));
    // The room for these 8 bytes is certain, because outChunk left them out of what deflate could
    // fill.
    PutLE32(&out[outPos], crc);
    // The gzip length field holds the size modulo 2^32, which is what the cast keeps.
    PutLE32(&out[outPos + 4], static_cast<uint32_t>(data.size()));
    out.resize(outPos + kTrailerSize);
    return out;
}

Bytes Unpack(ByteSpan data, size_t maxSize) {
    Inflater inflater;
    z_stream& z = inflater.z();
    // Start from the size the trailer names, as far as the input could plausibly give it
    // (deflate expands at most about 1032:1) and never beyond the cap.
    size_t estimate = 0;
    if (data.size() >= kTrailerSize) {
        const uint8_t* t = data.data() + data.size() - 4;
        // Only a first guess: with several members it covers just the last one, and the loop below
        // enlarges a buffer that proves too small.
        estimate = static_cast<size_t>(t[0] | t[1] << 8 | t[2] << 16 | static_cast<uint32_t>(t[3]) << 24);
    }
    const size_t plausible = data.size() > (std::numeric_limits<size_t>::max() - 1024) / 1032
                                 ? std::numeric_limits<size_t>::max()
                                 : data.size() * 1032 + 1024;
    // For 100 input bytes the guess is held to 100 * 1032 + 1024 = 104224 bytes, however large a
    // size the trailer names.
    estimate = std::min({std::max<size_t>(estimate, 256), plausible, maxSize});
    Bytes out(std::max<size_t>(estimate, 1));

    size_t inPos = 0, outPos = 0;
    for (;;) {
        // Guarantees inflate some room to write. A buffer that is full at the cap while the stream
        // has not ended counts as too much output.
        if (outPos == out.size()) {
            if (out.size() >= maxSize)
                throw corelib::InvalidDataException("The unpacked data is larger than " + std::to_string(maxSize) +
                                                    " bytes.");
            out.resize(std::min(maxSize, out.size() * 2));
        }
        const size_t inChunk = std::min(data.size() - inPos, kZlibChunk);
        const size_t outChunk = std::min(out.size() - outPos, kZlibChunk);
        z.next_in = const_cast<Bytef*>(data.data() + inPos);
        z.avail_in = static_cast<uInt>(inChunk);
        z.next_out = out.data() + outPos;
        z.avail_out = static_cast<uInt>(outChunk);
        const int rc = inflate(&z, Z_NO_FLUSH);
        inPos += inChunk - z.avail_in;
        outPos += outChunk - z.avail_out;
        if (rc == Z_STREAM_END) {
            // Output of the next member is appended, as outPos is kept across the reset. Trailing
            // bytes that form no gzip member make the whole call fail.
            if (inPos == data.size()) break;
            // Another member follows.
            if (inflateReset(&z) != Z_OK) throw corelib::InvalidDataException("inflate could not restart");
            continue;
        }
        if (rc == Z_OK) continue;
        if (rc == Z_BUF_ERROR) {
            // There was room for output, so a lack of progress with all input used means the
            // stream was cut short.
            if (inPos == data.size()) throw corelib::InvalidDataException("The gzip stream ends unexpectedly.");
            continue;  // output full: grown above
        }
        if (rc == Z_MEM_ERROR) throw std::bad_alloc();
        throw corelib::InvalidDataException(z.msg ? std::string("The gzip stream is damaged: ") + z.msg
                                                  : std::string("The gzip stream is damaged."));
    }
    out.resize(outPos);
    return out;
}

}  // namespace

std::span<uint8_t> Encryption::Encrypt(std::span<uint8_t> data) {
    const size_t n = data.size();
    // Each byte is XORed with the scrambled byte before it and inverted one step later, so the
    // last byte is never inverted. 01 02 03 becomes FE 03 00.
    for (size_t i = 1; i < n; ++i) {
        const uint8_t p = static_cast<uint8_t>(~data[i - 1]);
        data[i - 1] = p;
        data[i] = static_cast<uint8_t>(data[i] ^ p);
    }
    return data;
}

std::span<uint8_t> Encryption::Decrypt(std::span<uint8_t> data) {
    // Runs backwards because data[i] needs its left neighbour still scrambled; going forwards
    // would have inverted that neighbour already. For 0 or 1 byte the condition fails at once.
    for (size_t i = data.size(); i-- > 1;) {
        data[i] = static_cast<uint8_t>(data[i] ^ data[i - 1]);
        data[i - 1] = static_cast<uint8_t>(~data[i - 1]);
    }
    return data;
}

std::span<uint8_t> Encryption::Encrypt(std::span<uint8_t> data, int32_t skip) {
    if (skip < 1 || data.size() < 2) return data;
    // Here the last visited byte is inverted too: 01 02 03 with skip 16 becomes FE 03 FF. The two
    // forms therefore cannot undo each other, even when the stride visits every position.
    uint8_t c = static_cast<uint8_t>(~data[0]);
    data[0] = c;
    ForEachStridePosition(data.size(), skip, [&](size_t p) {
        c = static_cast<uint8_t>(~(c ^ data[p]));
        data[p] = c;
    });
    return data;
}

std::span<uint8_t> Encryption::Decrypt(std::span<uint8_t> data, int32_t skip) {
    if (skip < 1 || data.size() < 2) return data;
    uint8_t prev = data[0];
    data[0] = static_cast<uint8_t>(~prev);
    ForEachStridePosition(data.size(), skip, [&](size_t p) {
        // The scrambled value is kept before it is overwritten, since the next visited byte was
        // chained to it and not to the plain one.
        const uint8_t x = data[p];
        data[p] = static_cast<uint8_t>(~(x ^ prev));
        prev = x;
    });
    return data;
}

std::string Encryption::DecryptStr(std::span<uint8_t> data) {
    if (data.empty()) return "";
    return Utf8Text(Decrypt(data));
}

std::optional<Bytes> Encryption::Compress(ByteSpan data, int32_t encrypt, int32_t timestamp) {
    if (data.empty()) return Bytes{};
    try {
        Bytes out = Pack(data, timestamp);
        // Covers the whole container, gzip header and trailer included, so it must be unscrambled
        // before inflate can recognise it.
        if (encrypt >= 1) Encrypt(out, encrypt);
        return out;
    } catch (const std::exception& e) {
        VLogger::Log(e.what());
        return std::nullopt;
    }
}

std::optional<Bytes> Encryption::Compress(std::string_view str, int32_t encrypt, int32_t timestamp) {
    return Compress(ByteSpan(reinterpret_cast<const uint8_t*>(str.data()), str.size()), encrypt, timestamp);
}

std::optional<Bytes> Encryption::Decompress(std::span<uint8_t> data, int32_t decrypt, size_t maxSize) {
    if (data.empty()) return Bytes{};
    // Not undone on failure: a second call on the same bytes must pass 0 for decrypt, or it would
    // scramble the plain container.
    if (decrypt >= 1) Decrypt(data, decrypt);
    try {
        return Unpack(data, maxSize);
    } catch (const std::exception& e) {
        // std::bad_alloc arrives here as well, so running out of memory looks to the caller like a
        // damaged stream.
        VLogger::Log(e.what());
        return std::nullopt;
    }
}

std::string Encryption::DecompressStr(std::span<uint8_t> data, int32_t decrypt, size_t maxSize) {
    if (data.empty()) return "";
    auto bytes = Decompress(data, decrypt, maxSize);
    // Raising here lets callers tell a failure from the empty text that empty data gives.
    if (!bytes) throw corelib::InvalidDataException("The data does not unpack.");
    return Utf8Text(*bytes);
}

}  // namespace vask::util
