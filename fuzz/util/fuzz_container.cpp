// Container decompression over hostile bytes: it unpacks or fails cleanly, never beyond the
// cap; whatever unpacks packs and unpacks back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "util/Encryption.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using vask::util::Bytes;
    using vask::util::Encryption;
    if (size == 0) return 0;
    // The first byte picks the stride (0: none).
    const int32_t stride = data[0] % 24;
    Bytes input(data + 1, data + size);
    constexpr size_t kCap = size_t{1} << 20;
    const auto unpacked = Encryption::Decompress(input, stride, kCap);
    if (!unpacked) return 0;
    if (unpacked->size() > kCap) std::abort();
    auto packed = Encryption::Compress(*unpacked, stride, 1);
    if (!packed) std::abort();
    const auto again = Encryption::Decompress(*packed, stride, kCap);
    if (!again || *again != *unpacked) std::abort();
    return 0;
}
