/*
 * Packs byte buffers into zlib streams and unpacks them in memory, keeping no state between calls.
 * Packing sizes its output once from a worst-case bound, while unpacking grows its output in
 * rounds because the final size is unknown. The caller's limit caps that growth, and failures
 * leave as exceptions.
 */
#include "platform/netclient/Compression.h"

#include <zlib.h>

#include <algorithm>
#include <string>

#include "platform/corelib/Exceptions.h"

namespace netclient {

std::vector<uint8_t> Deflate(std::span<const uint8_t> bytes) {
    // compressBound gives the worst-case size, so one call is enough; compress2 then overwrites
    // size with the real length, to which the buffer is cut.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw corelib::InvalidOperationException("deflate failed");
    out.resize(size);
    return out;
}

std::vector<uint8_t> Inflate(std::span<const uint8_t> bytes, size_t limit) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) throw corelib::InvalidOperationException("inflate init failed");
    // Frees zlib's state on each way out, including the throws below.
    struct End {
        z_stream* s;
        ~End() { inflateEnd(s); }
    } end{&zs};
    zs.next_in = const_cast<Bytef*>(bytes.data());
    zs.avail_in = static_cast<uInt>(bytes.size());
    std::vector<uint8_t> out;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (out.size() == limit + 1) break;
        // Grow in steps, never beyond one byte past the limit (which proves it is passed).
        const size_t have = out.size();
        // With a limit of 65535 the sizes run 4096, 8192 and so on up to 65536.
        const size_t want = std::min(limit + 1, std::max<size_t>(have * 2, 4096));
        out.resize(want);
        zs.next_out = out.data() + have;
        zs.avail_out = static_cast<uInt>(want - have);
        rc = inflate(&zs, Z_NO_FLUSH);
        out.resize(want - zs.avail_out);
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR)
            throw corelib::InvalidDataException("compressed data is corrupt");
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) throw corelib::InvalidDataException("compressed data is truncated");
        // Spare output space with no input left means the stream end never came. A full buffer
        // proves nothing, since zlib may still hold output, so the loop goes round again.
        if (rc != Z_STREAM_END && zs.avail_in == 0 && zs.avail_out != 0)
            throw corelib::InvalidDataException("compressed data is truncated");
    }
    if (out.size() > limit)
        throw corelib::InvalidDataException("inflated data exceeds the limit of " + std::to_string(limit) + " bytes");
    if (zs.avail_in != 0) throw corelib::InvalidDataException("bytes after the compressed data");
    return out;
}

}  // namespace netclient
