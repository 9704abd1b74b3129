/*
 * Keeps a CPU pixel store behind a created flag, plus one active target and a device switch shared
 * by all render textures. Construction checks and records the settings but allocates no pixels;
 * Create() allocates them, and Release() or a simulated loss drops them. Making a texture active
 * creates it on demand. The active pointer doesn't own its target, so destruction goes through
 * Release(), which clears it.
 */
#include "platform/engine/assets/RenderTexture.h"

#include <string>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/assets/AssetTypes.h"

namespace torvex {

namespace {
RenderTexture* g_active = nullptr;
bool g_deviceAvailable = true;
}  // namespace

const corelib::Type& RenderTexture::StaticType() {
    static const corelib::Type& t = RegisterAssetType<RenderTexture>("Torvex.RenderTexture").Base<Texture>().Done();
    return t;
}

RenderTexture::RenderTexture(int width, int height, int depthBits, RenderTextureFormat format, int antiAliasing)
    : format_(format), depth_(depthBits), aa_(1) {
    if (width < 1 || height < 1 || width > PixelBuffer::kMaxSide || height > PixelBuffer::kMaxSide)
        throw corelib::ArgumentOutOfRangeException(
            "size", "Render texture size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range.");
    if (depthBits != 0 && depthBits != 16 && depthBits != 24)
        throw corelib::ArgumentOutOfRangeException("depthBits", "Depth must be 0, 16 or 24 bits.");
    // The size has to be recorded now, since Create() later allocates from width() and height().
    SetSize(width, height);
    SetAntiAliasing(antiAliasing);
    SetWrapMode(TextureWrapMode::Clamp);
}

Ref<RenderTexture> RenderTexture::Create(int width, int height, int depthBits, RenderTextureFormat format,
                                         int antiAliasing) {
    return New<RenderTexture>(width, height, depthBits, format, antiAliasing);
}

void RenderTexture::SetAntiAliasing(int samples) {
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
        throw corelib::ArgumentOutOfRangeException("antiAliasing", "Anti-aliasing must be 1, 2, 4 or 8 samples.");
    aa_ = samples;
}

bool RenderTexture::Create() {
    // An existing texture keeps its contents, and the call succeeds even while the device is
    // unavailable.
    if (created_) return true;
    if (!g_deviceAvailable) return false;
    pixels_ = PixelBuffer(width(), height());
    created_ = true;
    return true;
}

void RenderTexture::Release() {
    if (g_active == this) g_active = nullptr;
    created_ = false;
    pixels_ = PixelBuffer();
}

void RenderTexture::DiscardContents() {
    if (created_) pixels_.Fill(Rgba8());
}

RenderTexture* RenderTexture::active() noexcept { return g_active; }

void RenderTexture::SetActive(RenderTexture* target) {
    // While the device is unavailable the target still becomes active, with IsCreated() false and
    // PixelData() null.
    if (target && !target->IsCreated()) target->Create();
    g_active = target;
}

// Unlike Release(), this leaves the active target alone, so a lost texture can stay active;
// passing it to SetActive again recreates it.
void RenderTexture::SimulateDeviceLoss() {
    created_ = false;
    pixels_ = PixelBuffer();
}

void RenderTexture::SimulateDeviceLossAll() {
    ObjectTable::ForEach([](Object& o) {
        if (auto* rt = dynamic_cast<RenderTexture*>(&o)) rt->SimulateDeviceLoss();
    });
}

void RenderTexture::SetDeviceAvailable(bool available) noexcept { g_deviceAvailable = available; }
bool RenderTexture::deviceAvailable() noexcept { return g_deviceAvailable; }

bool RenderTexture::OnDestroyNow() {
    Release();
    return true;
}

}  // namespace torvex
