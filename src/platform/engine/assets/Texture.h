#pragma once
// Textures: the common base (size, wrap and filter settings) and the 2D texture with its
// pixels on the CPU. Pixels are always held as RGBA8, whatever the nominal format; the format
// and the mip count are what size estimates read.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/corelib/Type.h"
#include "platform/engine/Object.h"
#include "platform/engine/assets/PixelBuffer.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vec.h"

namespace torvex {

enum class TextureFormat : int {
    Alpha8,
    ARGB4444,
    RGB24,
    RGBA32,
    ARGB32,
    RGB565,
    R16,
    DXT1,
    DXT5,
    RGBA4444,
    BGRA32,
    RHalf,
    RGHalf,
    RGBAHalf,
    RFloat,
    RGFloat,
    RGBAFloat,
    PvrtcRgb2,
    PvrtcRgba2,
    PvrtcRgb4,
    PvrtcRgba4,
    EtcRgb4,
    Etc2Rgb,
    Etc2Rgba1,
    Etc2Rgba8,
    AstcRgb4x4,
    AstcRgb5x5,
    AstcRgb6x6,
    AstcRgb8x8,
    AstcRgb10x10,
    AstcRgb12x12,
    AstcRgba4x4,
    AstcRgba5x5,
    AstcRgba6x6,
    AstcRgba8x8,
    AstcRgba10x10,
    AstcRgba12x12,
    R8,
};
const char* TextureFormatName(TextureFormat f) noexcept;

enum class TextureWrapMode : int { Repeat, Clamp, Mirror, MirrorOnce };
enum class TextureFilterMode : int { Point, Bilinear, Trilinear };

class Texture : public Object {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    // (1 / width, 1 / height).
    Vec2 texelSize() const noexcept;
    TextureWrapMode wrapMode() const noexcept { return wrap_; }
    void SetWrapMode(TextureWrapMode m) noexcept { wrap_ = m; }
    TextureFilterMode filterMode() const noexcept { return filter_; }
    void SetFilterMode(TextureFilterMode m) noexcept { filter_ = m; }
    int anisoLevel() const noexcept { return aniso_; }
    void SetAnisoLevel(int level) noexcept { aniso_ = level; }

    // The pixels drawing reads (nullptr when there are none, e.g. a lost render texture).
    virtual const PixelBuffer* PixelData() const noexcept = 0;
    // Nearest texel at texture coordinates, by the wrap mode.
    Rgba8 Sample(float u, float v) const;

protected:
    Texture() = default;
    void SetSize(int w, int h) noexcept {
        width_ = w;
        height_ = h;
    }
    void CopySettingsFrom(const Texture& o) noexcept;

private:
    int width_ = 0;
    int height_ = 0;
    TextureWrapMode wrap_ = TextureWrapMode::Repeat;
    TextureFilterMode filter_ = TextureFilterMode::Bilinear;
    int aniso_ = 1;
};

class Texture2D : public Texture {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // A new texture, every pixel (0, 0, 0, 0). Throws ArgumentOutOfRangeException for a bad size.
    static Ref<Texture2D> Create(int width, int height, TextureFormat format = TextureFormat::RGBA32,
                                 bool mipChain = false);
    // A texture decoded from PNG or JPEG bytes (empty on bytes that are not a decodable image).
    static Ref<Texture2D> DecodeImage(std::span<const std::uint8_t> bytes, bool markNonReadable = false);

    // The engine's built-in textures: 4x4 opaque black and 4x4 opaque white. Made on first use,
    // never unloaded.
    static Ref<Texture2D> BlackTexture();
    static Ref<Texture2D> WhiteTexture();

    Texture2D(int width, int height, TextureFormat format, bool mipChain);

    TextureFormat format() const noexcept { return format_; }
    int mipmapCount() const noexcept { return mipCount_; }
    bool isReadable() const noexcept { return readable_; }

    // Pixel access (y from the top). Reads and writes throw InvalidOperationException on a
    // texture that is not readable; IndexOutOfRangeException outside it.
    Rgba8 GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Rgba8 c);
    // Every pixel, top row first.
    std::vector<Rgba8> GetPixels() const;
    // Replaces every pixel; the count must be width * height.
    void SetPixels(std::span<const Rgba8> pixels);
    void Fill(Rgba8 c);
    // Marks the pixels uploaded; with makeNoLongerReadable the CPU copy stops being readable
    // (drawing still uses it).
    void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
    // Number of Apply calls (what tests observe of an upload).
    int applyCount() const noexcept { return applyCount_; }
    // Resizes (contents become (0, 0, 0, 0)); the format may change. False for a bad size.
    bool Reinitialize(int width, int height, TextureFormat format, bool mipChain);

    // Decodes PNG or JPEG bytes into this texture (its size and format follow the image). False,
    // and the texture unchanged, when the bytes are no decodable image.
    bool LoadImage(std::span<const std::uint8_t> bytes, bool markNonReadable = false);

    // Packs `textures` into this texture (resized; RGBA32), each padded on its right and
    // bottom, no side above maxSize (everything is scaled down by halves when needed). Gives one
    // rectangle in texture coordinates per input, in input order; a missing texture gives an
    // empty rectangle. With makeNoLongerReadable the result is applied and made unreadable.
    std::vector<Rect> PackTextures(std::span<Texture2D* const> textures, int padding, int maxSize = 2048,
                                   bool makeNoLongerReadable = false);

    const PixelBuffer* PixelData() const noexcept override { return &pixels_; }
    // The CPU copy, also of a non-readable texture (for the engine's own use).
    const PixelBuffer& pixels() const noexcept { return pixels_; }
    PixelBuffer& mutablePixels() noexcept { return pixels_; }

protected:
    std::shared_ptr<Object> CloneObject() const override;

private:
    void RequireReadable() const;

    PixelBuffer pixels_;
    TextureFormat format_ = TextureFormat::RGBA32;
    int mipCount_ = 1;
    bool readable_ = true;
    int applyCount_ = 0;
};

}  // namespace torvex
