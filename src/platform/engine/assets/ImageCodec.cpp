#include "platform/engine/assets/ImageCodec.h"

#include <cstring>
#include <limits>

#include "platform/corelib/Exceptions.h"

static_assert(sizeof(torvex::Rgba8) == 4, "pixels are copied as RGBA bytes");

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace torvex {

bool ImageCodec::IsPng(std::span<const std::uint8_t> b) noexcept {
    static constexpr std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return b.size() >= 8 && std::memcmp(b.data(), sig, 8) == 0;
}

bool ImageCodec::IsJpeg(std::span<const std::uint8_t> b) noexcept {
    return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

std::optional<PixelBuffer> ImageCodec::Decode(std::span<const std::uint8_t> bytes) {
    if (!IsPng(bytes) && !IsJpeg(bytes)) return std::nullopt;
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &comp)) return std::nullopt;
    if (w <= 0 || h <= 0 || w > PixelBuffer::kMaxSide || h > PixelBuffer::kMaxSide) return std::nullopt;
    stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &comp, 4);
    if (!data) return std::nullopt;
    PixelBuffer out(w, h);
    std::memcpy(out.pixels().data(), data, static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(data);
    return out;
}

std::vector<std::uint8_t> ImageCodec::EncodePng(const PixelBuffer& pixels) {
    if (pixels.empty()) throw corelib::ArgumentException("An empty image cannot be encoded.", "pixels");
    std::vector<std::uint8_t> out;
    auto sink = [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(ctx);
        auto* p = static_cast<const std::uint8_t*>(data);
        v->insert(v->end(), p, p + size);
    };
    if (!stbi_write_png_to_func(sink, &out, pixels.width(), pixels.height(), 4, pixels.pixels().data(),
                                pixels.width() * 4))
        throw corelib::InvalidOperationException("PNG encoding failed.");
    return out;
}

}  // namespace torvex
