#pragma once
// Immediate drawing into the active render texture, done on the CPU: a model-view and a
// projection matrix with a stack, the pixel projection (origin top-left, y down), texture
// drawing into a rectangle with a material, clearing, and the full-target blit.
//
// A point p maps to the target through projection * modelView into clip space -1..1, then to
// pixels with clip y = +1 at the top row. A texture drawn into a rectangle shows its top row
// at the rectangle's y edge under the pixel projection. Sampling is nearest-texel at each
// target pixel's centre.

#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/RenderTexture.h"
#include "platform/engine/assets/Texture.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Mat4.h"
#include "platform/engine/math/Rect.h"

namespace torvex {

// One pixel of a draw: the source colour (straight alpha, channels 0..1) over `dst` by the
// shader's blend (Copy, AlphaBlend source-over, Additive). The canvas rasteriser blends so too.
Rgba8 BlendPixel(ShaderBlend blend, const Color& src, Rgba8 dst);

class ImmediateDraw {
public:
    // Saves / restores both matrices. Pop on an empty stack throws InvalidOperationException.
    static void PushMatrix();
    static void PopMatrix();
    static int matrixDepth() noexcept;
    // Projection (left, right, bottom, top) in pixels, model-view identity. Without arguments:
    // (0, width, height, 0) of the active target (origin top-left, y down).
    static void LoadPixelMatrix();
    static void LoadPixelMatrix(float left, float right, float bottom, float top);
    // Projection over the unit square with the origin bottom-left, model-view identity.
    static void LoadOrtho();
    static void LoadIdentity();
    static void MultMatrix(const Mat4& m);
    static const Mat4& modelView() noexcept;
    static const Mat4& projection() noexcept;

    // Fills the whole active target.
    static void Clear(Color color);
    // Draws `texture` into `rect` (in the current coordinates) of the active target. Without a
    // material the texels are copied; with one, they are scaled by its colour, the main
    // texture offset and scale apply, and its shader's blend rule combines them with the
    // target. Without an active target or texture pixels nothing is drawn.
    static void DrawTexture(const Rect& rect, const Texture* texture, const Material* material = nullptr);
    // Copies `source` over the whole of `dest` (scaled to fit), through `material` when given,
    // and leaves `dest` active.
    static void Blit(const Texture* source, RenderTexture* dest, const Material* material = nullptr);

    // Resets matrices and stack (engine reset, tests).
    static void Reset();
};

}  // namespace torvex
