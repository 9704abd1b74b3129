#pragma once
// Render textures on the CPU: an RGBA8 pixel store with the device-side facts the callers
// read (format, depth bits, anti-aliasing samples) and a "created" state. The device can lose
// a render texture (SimulateDeviceLoss in tests): it then reads as not created, its contents
// are gone, and Create() makes it anew.

#include <memory>

#include "platform/engine/assets/Texture.h"

namespace torvex {

enum class RenderTextureFormat : int {
    ARGB32,
    Depth,
    ARGBHalf,
    Shadowmap,
    RGB565,
    ARGB4444,
    ARGB1555,
    Default,
    ARGB2101010,
    DefaultHDR,
    ARGB64,
    ARGBFloat,
    RGFloat,
    RGHalf,
    RFloat,
    RHalf,
    R8,
    ARGBInt,
    RGInt,
    RInt,
    BGRA32,
    RGB111110Float,
    RG32,
    RGBAUShort,
    RG16,
    R16,
};

class RenderTexture : public Texture {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // depthBits: 0, 16 or 24 (others throw ArgumentOutOfRangeException). Not yet created.
    static Ref<RenderTexture> Create(int width, int height, int depthBits = 0,
                                     RenderTextureFormat format = RenderTextureFormat::ARGB32, int antiAliasing = 1);
    RenderTexture(int width, int height, int depthBits, RenderTextureFormat format, int antiAliasing);

    RenderTextureFormat format() const noexcept { return format_; }
    int depth() const noexcept { return depth_; }
    // 1, 2, 4 or 8 samples.
    int antiAliasing() const noexcept { return aa_; }
    void SetAntiAliasing(int samples);

    bool IsCreated() const noexcept { return created_; }
    // Makes the device texture (contents (0, 0, 0, 0)); true when it exists afterwards. Fails
    // while the device is unavailable.
    bool Create();
    // Frees the device texture (it reads as not created).
    void Release();
    // The contents become undefined: zeroed here.
    void DiscardContents();
    // The "contents are to be kept" hint before drawing into the target without clearing.
    void MarkRestoreExpected() noexcept { ++restoreHints_; }
    int restoreHintCount() const noexcept { return restoreHints_; }

    // The active drawing target (nullptr: the screen). Setting a texture that is not created
    // creates it.
    static RenderTexture* active() noexcept;
    static void SetActive(RenderTexture* target);

    // Test hooks: the device drops this texture's contents and its created state; or every
    // render texture's; and whether Create() can succeed.
    void SimulateDeviceLoss();
    static void SimulateDeviceLossAll();
    static void SetDeviceAvailable(bool available) noexcept;
    static bool deviceAvailable() noexcept;

    const PixelBuffer* PixelData() const noexcept override { return created_ ? &pixels_ : nullptr; }
    // The pixels (empty while not created). Reading back is what tests do.
    const PixelBuffer& pixels() const noexcept { return pixels_; }
    PixelBuffer& mutablePixels() noexcept { return pixels_; }

protected:
    bool OnDestroyNow() override;

private:
    PixelBuffer pixels_;
    RenderTextureFormat format_;
    int depth_;
    int aa_;
    bool created_ = false;
    int restoreHints_ = 0;
};

}  // namespace torvex
