/*
 * Keeps a texture's pixels on the CPU and guards access to them with a readable flag. Pixels come
 * in through image decoding, direct writes or packing; Apply then counts an upload and can clear
 * the flag. After that the pixel accessors, Fill and Apply itself throw, while Sample and packing
 * still read the buffer. LoadImage and PackTextures set the flag again. The size is held both in
 * the base class and in the pixel buffer, so code that replaces the buffer must keep the two
 * equal.
 */
#include "platform/engine/assets/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/assets/AssetTypes.h"
#include "platform/engine/assets/ImageCodec.h"
#include "platform/engine/assets/RectPacker.h"

namespace torvex {

// The table is indexed by enum value, so it must keep the order of TextureFormat. A negative value
// casts to a huge index and gives "?", like one past the end.
const char* TextureFormatName(TextureFormat f) noexcept {
    static constexpr const char* names[] = {
        "Alpha8",      "ARGB4444",     "RGB24",        "RGBA32",      "ARGB32",      "RGB565",       "R16",
        "DXT1",        "DXT5",         "RGBA4444",     "BGRA32",      "RHalf",       "RGHalf",       "RGBAHalf",
        "RFloat",      "RGFloat",      "RGBAFloat",    "PvrtcRgb2",   "PvrtcRgba2",  "PvrtcRgb4",    "PvrtcRgba4",
        "EtcRgb4",     "Etc2Rgb",      "Etc2Rgba1",    "Etc2Rgba8",   "AstcRgb4x4",  "AstcRgb5x5",   "AstcRgb6x6",
        "AstcRgb8x8",  "AstcRgb10x10", "AstcRgb12x12", "AstcRgba4x4", "AstcRgba5x5", "AstcRgba6x6",  "AstcRgba8x8",
        "AstcRgba10x10", "AstcRgba12x12", "R8"};
    auto i = static_cast<std::size_t>(f);
    return i < std::size(names) ? names[i] : "?";
}

const corelib::Type& Texture::StaticType() {
    static const corelib::Type& t = RegisterAssetType<Texture>("Torvex.Texture").Done();
    return t;
}

const corelib::Type& Texture2D::StaticType() {
    static const corelib::Type& t = RegisterAssetType<Texture2D>("Torvex.Texture2D").Base<Texture>().Done();
    return t;
}

Vec2 Texture::texelSize() const noexcept {
    return {width_ > 0 ? 1.0f / static_cast<float>(width_) : 0.0f, height_ > 0 ? 1.0f / static_cast<float>(height_) : 0.0f};
}

Rgba8 Texture::Sample(float u, float v) const {
    const PixelBuffer* p = PixelData();
    if (!p) return {};
    return wrap_ == TextureWrapMode::Repeat ? p->SampleRepeat(u, v) : p->SampleClamped(u, v);
}

// Takes over the size without any pixels; the caller has to bring a buffer of that size.
void Texture::CopySettingsFrom(const Texture& o) noexcept {
    width_ = o.width_;
    height_ = o.height_;
    wrap_ = o.wrap_;
    filter_ = o.filter_;
    aniso_ = o.aniso_;
}

namespace {
// Counts the halvings of the longer side down to 1: 256x64 gives 9 levels, and 5x3 gives 3 (5, 2,
// 1).
int MipCount(int w, int h, bool chain) {
    if (!chain) return 1;
    int n = 1;
    for (int s = std::max(w, h); s > 1; s /= 2) ++n;
    return n;
}
}  // namespace

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : pixels_(width, height), format_(format), mipCount_(MipCount(width, height, mipChain)) {
    SetSize(width, height);
}

Ref<Texture2D> Texture2D::Create(int width, int height, TextureFormat format, bool mipChain) {
    return New<Texture2D>(width, height, format, mipChain);
}

Ref<Texture2D> Texture2D::DecodeImage(std::span<const std::uint8_t> bytes, bool markNonReadable) {
    auto img = ImageCodec::Decode(bytes);
    if (!img) return {};
    auto t = Create(img->width(), img->height(), ImageCodec::IsJpeg(bytes) ? TextureFormat::RGB24 : TextureFormat::RGBA32);
    t->pixels_ = std::move(*img);
    t->Apply(false, markNonReadable);
    return t;
}

namespace {
Ref<Texture2D> BuiltIn(Ref<Texture2D>& slot, const char* name, Rgba8 c) {
    // A slot whose texture has been destroyed is filled again, so callers get a live one.
    if (Alive(slot)) return slot;
    StorageLoadScope stored;
    slot = Texture2D::Create(4, 4);
    slot->SetName(name);
    slot->Fill(c);
    // Has to follow Fill, which would throw once the texture is unreadable.
    slot->Apply(false, true);
    slot->SetHideFlags(HideFlags::HideAndDontSave);
    return slot;
}
}  // namespace

Ref<Texture2D> Texture2D::BlackTexture() {
    static Ref<Texture2D> slot;
    return BuiltIn(slot, "BlackTexture", Rgba8(0, 0, 0, 255));
}

Ref<Texture2D> Texture2D::WhiteTexture() {
    static Ref<Texture2D> slot;
    return BuiltIn(slot, "WhiteTexture", Rgba8(255, 255, 255, 255));
}

void Texture2D::RequireReadable() const {
    if (!readable_)
        throw corelib::InvalidOperationException("Texture '" + name() +
                                                 "' is not readable: its pixels were released to the device.");
}

Rgba8 Texture2D::GetPixel(int x, int y) const {
    RequireReadable();
    return pixels_.At(x, y);
}

void Texture2D::SetPixel(int x, int y, Rgba8 c) {
    RequireReadable();
    pixels_.Set(x, y, c);
}

std::vector<Rgba8> Texture2D::GetPixels() const {
    RequireReadable();
    return pixels_.pixels();
}

void Texture2D::SetPixels(std::span<const Rgba8> pixels) {
    RequireReadable();
    // Checked before the copy, so a wrong count leaves the pixels untouched and cannot overrun the
    // buffer.
    if (pixels.size() != pixels_.pixels().size())
        throw corelib::ArgumentException("The pixel count does not match the texture size.", "pixels");
    std::copy(pixels.begin(), pixels.end(), pixels_.pixels().begin());
}

void Texture2D::Fill(Rgba8 c) {
    RequireReadable();
    pixels_.Fill(c);
}

void Texture2D::Apply(bool /*updateMipmaps*/, bool makeNoLongerReadable) {
    RequireReadable();
    ++applyCount_;
    // Clears just the flag; pixels_ stays allocated. A further Apply now throws.
    if (makeNoLongerReadable) readable_ = false;
}

bool Texture2D::Reinitialize(int width, int height, TextureFormat format, bool mipChain) {
    // Refused before anything is touched, so a false result leaves the old contents in place.
    if (width < 1 || height < 1 || width > PixelBuffer::kMaxSide || height > PixelBuffer::kMaxSide) return false;
    pixels_ = PixelBuffer(width, height);
    SetSize(width, height);
    format_ = format;
    mipCount_ = MipCount(width, height, mipChain);
    return true;
}

bool Texture2D::LoadImage(std::span<const std::uint8_t> bytes, bool markNonReadable) {
    auto img = ImageCodec::Decode(bytes);
    if (!img) return false;
    // Read before mipCount_ is overwritten: a texture that had a mip chain gets one for the new
    // size.
    bool mips = mipCount_ > 1;
    format_ = ImageCodec::IsJpeg(bytes) ? TextureFormat::RGB24 : TextureFormat::RGBA32;
    SetSize(img->width(), img->height());
    mipCount_ = MipCount(img->width(), img->height(), mips);
    pixels_ = std::move(*img);
    // Must precede Apply, which throws on an unreadable texture; this lets loading work on one
    // made unreadable earlier.
    readable_ = true;
    Apply(mips, markNonReadable);
    return true;
}

std::vector<Rect> Texture2D::PackTextures(std::span<Texture2D* const> textures, int padding, int maxSize,
                                          bool makeNoLongerReadable) {
    std::vector<PackSize> sizes;
    sizes.reserve(textures.size());
    for (Texture2D* t : textures) {
        // Missing textures keep a 0x0 entry so that placements line up with the input indices.
        if (Alive(t)) sizes.push_back({t->width(), t->height()});
        else sizes.push_back({0, 0});
    }
    PackLayout layout = RectPacker::Pack(sizes, padding, maxSize);
    // The sheet is built apart from pixels_, so this texture can itself be among the inputs and is
    // still read intact.
    PixelBuffer sheet(layout.sheetWidth, layout.sheetHeight);
    std::vector<Rect> rects;
    rects.reserve(textures.size());
    const float sw = static_cast<float>(layout.sheetWidth), sh = static_cast<float>(layout.sheetHeight);
    for (std::size_t i = 0; i < textures.size(); ++i) {
        const PackPlacement& p = layout.placements[i];
        if (!Alive(textures[i]) || p.width == 0 || p.height == 0) {
            rects.push_back(Rect());
            continue;
        }
        const PixelBuffer& src = textures[i]->pixels_;
        // At half scale, x = 49 of 50 reads source column 98 of 100. The products are 64-bit so
        // that they cannot overflow an int.
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                // Nearest texel of the (possibly scaled) source.
                int sx = static_cast<int>(static_cast<long long>(x) * src.width() / p.width);
                int sy = static_cast<int>(static_cast<long long>(y) * src.height() / p.height);
                sheet.Set(p.x + x, p.y + y, src.At(sx, sy));
            }
        // Rows count from the top but texture coordinates from the bottom, hence the flip: a
        // 32-high tile at row 0 of a 128-high sheet gets y 0.75 and height 0.25.
        rects.emplace_back(static_cast<float>(p.x) / sw, 1.0f - static_cast<float>(p.y + p.height) / sh,
                           static_cast<float>(p.width) / sw, static_cast<float>(p.height) / sh);
    }
    pixels_ = std::move(sheet);
    SetSize(layout.sheetWidth, layout.sheetHeight);
    format_ = TextureFormat::RGBA32;
    mipCount_ = 1;
    readable_ = true;
    if (makeNoLongerReadable) Apply(false, true);
    return rects;
}

// The clone gets its own pixel copy and the same readable state, but its applyCount_ starts at 0.
std::shared_ptr<Object> Texture2D::CloneObject() const {
    auto c = std::make_shared<Texture2D>(0, 0, format_, false);
    c->CopySettingsFrom(*this);
    c->SetName(name());
    c->pixels_ = pixels_;
    c->mipCount_ = mipCount_;
    c->readable_ = readable_;
    return c;
}

}  // namespace torvex
