/*
 * Decodes PNG and JPEG bytes into RGBA pixel buffers and encodes such buffers as PNG. Decode picks
 * the decoder from the leading bytes, and both decoders hand a packed RGBA block to FromRgba,
 * which copies it into a PixelBuffer. Undecodable images come back as nullopt with an optional
 * reason, while encoding reports failure by exception.
 */
#include "platform/engine/assets/ImageCodec.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/assets/JpegDecode.h"

// FromRgba copies whole images with one memcpy and EncodePng hands the pixel memory straight to
// libpng, so both depend on this size.
static_assert(sizeof(torvex::Rgba8) == 4, "pixels are copied as RGBA bytes");

namespace torvex {

namespace {

// libpng's simplified interface keeps its setjmp inside the library: a failure comes back as
// a zero result with the reason in `message`, never as a jump through this frame.
struct PngImage {
    png_image image{};
    // The struct must be zeroed and carry the version before the first libpng call, which checks
    // it.
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    // Releases libpng's internal state on every way out, early returns and exceptions included.
    // Copying is deleted because two copies would free the same state.
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

bool Fail(std::string* reason, const std::string& text) {
    if (reason) *reason = text;
    return false;
}

bool SideFits(png_uint_32 w, png_uint_32 h) {
    return w >= 1 && h >= 1 && w <= static_cast<png_uint_32>(PixelBuffer::kMaxSide) &&
           h <= static_cast<png_uint_32>(PixelBuffer::kMaxSide);
}

std::optional<PixelBuffer> FromRgba(const unsigned char* rgba, unsigned width, unsigned height) {
    PixelBuffer out(static_cast<int>(width), static_cast<int>(height));
    std::memcpy(out.pixels().data(), rgba, static_cast<std::size_t>(width) * height * 4);
    return out;
}

std::optional<PixelBuffer> DecodePng(std::span<const std::uint8_t> bytes, std::string* reason) {
    PngImage png;
    if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size())) {
        Fail(reason, std::string("PNG: ") + png.image.message);
        return std::nullopt;
    }
    // The sizes come from the header alone, so an oversized image is turned away before its pixel
    // memory is allocated.
    if (!SideFits(png.image.width, png.image.height)) {
        Fail(reason, "a PNG of " + std::to_string(png.image.width) + "x" + std::to_string(png.image.height) +
                         " pixels is outside 1.." + std::to_string(PixelBuffer::kMaxSide) + " per side");
        return std::nullopt;
    }
    // Must be set before the size is computed, which depends on it: at four bytes per pixel a 10x5
    // image needs 200 bytes.
    png.image.format = PNG_FORMAT_RGBA;
    // Left uninitialised: a damaged image fails before most of it is touched.
    const std::size_t size = PNG_IMAGE_SIZE(png.image);
    std::unique_ptr<unsigned char[]> rgba(new unsigned char[size]);
    // A row stride of 0 asks for tightly packed rows from the top down, the layout FromRgba
    // copies. The input bytes must still be alive here, as libpng goes on reading from them.
    if (!png_image_finish_read(&png.image, nullptr, rgba.get(), 0, nullptr)) {
        Fail(reason, std::string("PNG: ") + png.image.message);
        return std::nullopt;
    }
    return FromRgba(rgba.get(), png.image.width, png.image.height);
}

std::optional<PixelBuffer> DecodeJpeg(std::span<const std::uint8_t> bytes, std::string* reason) {
    TorvexJpegImage jpeg;
    if (!TorvexJpegDecode(bytes.data(), bytes.size(), static_cast<unsigned>(PixelBuffer::kMaxSide), &jpeg)) {
        Fail(reason, std::string("JPEG: ") + jpeg.message);
        return std::nullopt;
    }
    // Takes ownership before FromRgba allocates, so the decoder's buffer is released with free
    // even if that allocation throws.
    std::unique_ptr<unsigned char, decltype(&std::free)> rgba(jpeg.rgba, &std::free);
    return FromRgba(rgba.get(), jpeg.width, jpeg.height);
}

}  // namespace

bool ImageCodec::IsPng(std::span<const std::uint8_t> b) noexcept {
    static constexpr std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return b.size() >= 8 && std::memcmp(b.data(), sig, 8) == 0;
}

// Tests only the start of the data; a truncated file can pass here and is left to the decoder to
// refuse.
bool ImageCodec::IsJpeg(std::span<const std::uint8_t> b) noexcept {
    return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

std::optional<PixelBuffer> ImageCodec::Decode(std::span<const std::uint8_t> bytes, std::string* reason) {
    if (IsPng(bytes)) return DecodePng(bytes, reason);
    if (IsJpeg(bytes)) return DecodeJpeg(bytes, reason);
    Fail(reason, "neither a PNG nor a JPEG image");
    return std::nullopt;
}

std::vector<std::uint8_t> ImageCodec::EncodePng(const PixelBuffer& pixels) {
    if (pixels.empty()) throw corelib::ArgumentException("An empty image cannot be encoded.", "pixels");
    PngImage png;
    png.image.width = static_cast<png_uint_32>(pixels.width());
    png.image.height = static_cast<png_uint_32>(pixels.height());
    png.image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    const void* data = pixels.pixels().data();
    // This macro takes the image and size by name, not by pointer. It writes nothing and only
    // stores the needed byte count in size.
    if (!png_image_write_get_memory_size(png.image, size, 0, data, 0, nullptr))
        throw corelib::InvalidOperationException(std::string("PNG encoding failed: ") + png.image.message);
    std::vector<std::uint8_t> out(size);
    // On entry size is the capacity of out, on return the bytes written, and the resize below
    // trims to that.
    if (!png_image_write_to_memory(&png.image, out.data(), &size, 0, data, 0, nullptr))
        throw corelib::InvalidOperationException(std::string("PNG encoding failed: ") + png.image.message);
    out.resize(size);
    return out;
}

}  // namespace torvex
