#pragma once
// The software rasteriser: after the canvas update it draws every canvas of the frame, in the
// drawing order of CanvasSorting, into an RGBA8 image of the screen size (rows top-first).
//
// Graphic-local vertices go to world space by the graphic's transform, then to screen pixels:
// an overlay canvas's plane is the pixel grid, camera and world canvases go through their
// camera. Triangles are drawn as indexed, either winding, with pixel centres at +0.5 and the
// top-left fill rule; colour and uv are interpolated affinely. A pixel's colour is
// texture(uv) x vertex colour x material colour, its alpha also x the renderer's alpha with the
// group alpha, blended by the material's shader (straight-alpha source-over for the UI
// material) onto the clear colour. Sampling is nearest unless bilinear is asked for, addressing
// clamps. Masks clip through a coverage stencil of their graphic (texel alpha above 0), rect
// clips as a scissor. Canvases whose camera draws into a target texture are not drawn here.

#include <climits>
#include <cstdint>
#include <vector>

#include "platform/engine/assets/PixelBuffer.h"
#include "platform/engine/assets/Shader.h"
#include "platform/engine/math/Color.h"

namespace torvex {

class Camera;
class Graphic;

struct RasterOptions {
    Rgba8 clearColor{0, 0, 0, 0};
    bool bilinear = false;
};

// A vertex in target pixels: x to the right, y down from the top edge.
struct RasterVertex {
    float x = 0, y = 0;
    Color color{1, 1, 1, 1};
    float u = 0, v = 0;
};

class CanvasRasterizer {
public:
    // Pixels a draw may touch: the scissor [x0, x1) x [y0, y1) and, when set, a coverage of the
    // target's size (row-major, top row first) whose non-zero entries let pixels through.
    struct Clip {
        int x0 = 0, y0 = 0, x1 = INT_MAX, y1 = INT_MAX;
        const std::vector<std::uint8_t>* coverage = nullptr;
    };
    struct Paint {
        const PixelBuffer* texture = nullptr;  // none: white
        Color tint{1, 1, 1, 1};                // material colour; its alpha also takes the renderer alpha
        ShaderBlend blend = ShaderBlend::AlphaBlend;
        bool bilinear = false;
    };

    // Draws the triangles `indices` (three per triangle) over `verts` into `target`. Indices
    // outside the vertices are skipped.
    static void DrawTriangles(PixelBuffer& target, const std::vector<RasterVertex>& verts,
                              const std::vector<std::int32_t>& indices, const Paint& paint, const Clip& clip);
    // Marks in `coverage` (width x height) the pixels the triangles cover where texel alpha x
    // vertex alpha is above 0.
    static void CoverTriangles(std::vector<std::uint8_t>& coverage, int width, int height,
                               const std::vector<RasterVertex>& verts, const std::vector<std::int32_t>& indices,
                               const Paint& paint, const Clip& clip);

    // The frame as the canvases stand now, at the screen size.
    static PixelBuffer RenderScreen(const RasterOptions& options = {});
    // The same into a buffer of its own size (the screen mapping stays that of the screen).
    static void Render(PixelBuffer& target, const RasterOptions& options = {});

    // One graphic's last mesh in target pixels (empty when it cannot be placed, e.g. behind its
    // camera).
    static std::vector<RasterVertex> ToPixels(const Graphic& g, const Camera* camera, int height);
};

}  // namespace torvex
