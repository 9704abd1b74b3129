// Image decoding over hostile bytes: a PNG or JPEG decodes or is refused with a reason; what
// decodes encodes as a PNG and decodes back to the same pixels.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/engine/assets/ImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using torvex::ImageCodec;
    const std::span<const std::uint8_t> bytes(data, size);
    std::string why;
    const auto image = ImageCodec::Decode(bytes, &why);
    if (!image) {
        if (why.empty()) std::abort();
        return 0;
    }
    if (image->empty()) std::abort();
    // Large images would only slow the search down.
    if (static_cast<std::size_t>(image->width()) * static_cast<std::size_t>(image->height()) > (1u << 16)) return 0;
    const auto again = ImageCodec::Decode(ImageCodec::EncodePng(*image));
    if (!again || *again != *image) std::abort();
    return 0;
}
