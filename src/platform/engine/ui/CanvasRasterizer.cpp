/*
 * Draws the canvas graphics into a pixel buffer on the CPU. Render walks the sorted draw items,
 * turns each graphic's vertices into pixels, takes its paint from texture, material and renderer
 * and its clip from the masks above it, then blends its triangles. Coverage is decided in
 * fixed-point integers, so two triangles on either side of a shared edge neither leave a gap nor
 * both draw a pixel. Mask stencils use the same triangle walk but write coverage bytes instead of
 * colours, and they are cached for one Render call.
 */
#include "platform/engine/ui/CanvasRasterizer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "platform/engine/assets/ImmediateDraw.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/Texture.h"
#include "platform/engine/ui/Camera.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasRenderer.h"
#include "platform/engine/ui/CanvasSorting.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Mask.h"

namespace torvex {

namespace {

// Coordinates carry 8 fractional bits, so a pixel is 256 units wide and 1.5 becomes 384.
constexpr int kSubBits = 8;
constexpr std::int64_t kSub = 1 << kSubBits;

std::int64_t ToFixed(float v) { return static_cast<std::int64_t>(std::llround(static_cast<double>(v) * kSub)); }

// Rounds towards minus infinity where plain division rounds towards zero: -1 over 256 gives -1,
// not 0. This keeps the bounds right for triangles that start left of or above the target. The
// divisor must be positive.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

struct FixedPoint {
    std::int64_t x, y;
};

// Edge a -> b at p, positive inside a triangle of positive area (y down).
std::int64_t Edge(const FixedPoint& a, const FixedPoint& b, std::int64_t px, std::int64_t py) {
    // This is twice the signed area of a, b and p: (0,0), (256,0) and (0,256) give 65536, half a
    // square pixel doubled.
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// Top and left edges own the pixels on them; the others need the pixel strictly inside.
std::int64_t Bias(const FixedPoint& a, const FixedPoint& b) {
    std::int64_t dx = b.x - a.x, dy = b.y - a.y;
    bool topLeft = (dy == 0 && dx > 0) || dy < 0;
    // Edge values are integers, so adding -1 turns the test for >= 0 into a test for > 0.
    return topLeft ? 0 : -1;
}

// Calls fn(x, y, l0, l1, l2) for every pixel of the triangle inside the clip, with the
// barycentric weights of the three vertices.
template <typename Fn>
void ForEachPixel(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, int width, int height,
                  const CanvasRasterizer::Clip& clip, Fn&& fn) {
    // Beyond the guard band the fixed-point edge functions would overflow: such a triangle is
    // not drawn.
    constexpr float kGuard = 4194304.0f;
    // Written as negated comparisons so that NaN coordinates are turned away too.
    for (const RasterVertex* v : {&a, &b, &c})
        if (!(std::fabs(v->x) < kGuard) || !(std::fabs(v->y) < kGuard)) return;
    FixedPoint p0{ToFixed(a.x), ToFixed(a.y)}, p1{ToFixed(b.x), ToFixed(b.y)}, p2{ToFixed(c.x), ToFixed(c.y)};
    std::int64_t area = Edge(p0, p1, p2.x, p2.y);
    // A triangle without area covers nothing and would make the weights divide by zero.
    if (area == 0) return;
    bool swapped = area < 0;
    // The inside test needs a positive area. Swapping two vertices gives the other winding one, so
    // triangles are drawn whichever way they face.
    if (swapped) {
        std::swap(p1, p2);
        area = -area;
    }
    const int cx0 = std::max(0, clip.x0), cy0 = std::max(0, clip.y0);
    const int cx1 = std::min(width, clip.x1), cy1 = std::min(height, clip.y1);
    std::int64_t minX = std::min({p0.x, p1.x, p2.x}), maxX = std::max({p0.x, p1.x, p2.x});
    std::int64_t minY = std::min({p0.y, p1.y, p2.y}), maxY = std::max({p0.y, p1.y, p2.y});
    // Pixel px's centre is at px * kSub + kSub / 2.
    std::int64_t x0 = std::max<std::int64_t>(cx0, FloorDiv(minX - kSub / 2, kSub));
    // The clip's end is exclusive, hence the -1. The range may be a pixel too wide on either side,
    // because the edge tests decide: a triangle from x = 1 to x = 3 scans pixels 0 to 3, though
    // only the centres of 1 and 2 lie within its width.
    std::int64_t x1 = std::min<std::int64_t>(cx1 - 1, FloorDiv(maxX - kSub / 2, kSub) + 1);
    std::int64_t y0 = std::max<std::int64_t>(cy0, FloorDiv(minY - kSub / 2, kSub));
    std::int64_t y1 = std::min<std::int64_t>(cy1 - 1, FloorDiv(maxY - kSub / 2, kSub) + 1);
    if (x0 > x1 || y0 > y1) return;

    const std::int64_t b0 = Bias(p1, p2), b1 = Bias(p2, p0), b2 = Bias(p0, p1);
    // Steps of each edge function per pixel in x and in y.
    const std::int64_t sx0 = -(p2.y - p1.y) * kSub, sy0 = (p2.x - p1.x) * kSub;
    const std::int64_t sx1 = -(p0.y - p2.y) * kSub, sy1 = (p0.x - p2.x) * kSub;
    const std::int64_t sx2 = -(p1.y - p0.y) * kSub, sy2 = (p1.x - p0.x) * kSub;
    const std::int64_t startX = x0 * kSub + kSub / 2, startY = y0 * kSub + kSub / 2;
    // Only the first pixel centre needs the full edge functions. They are linear, so the loops
    // reach every other centre by adding the steps, exactly, as these are integers. Each value
    // belongs to the vertex opposite its edge, r0 to p0, and becomes that vertex's weight once
    // divided by the area.
    std::int64_t r0 = Edge(p1, p2, startX, startY), r1 = Edge(p2, p0, startX, startY), r2 = Edge(p0, p1, startX, startY);
    const double inv = 1.0 / static_cast<double>(area);
    const std::vector<std::uint8_t>* cov = clip.coverage;
    for (std::int64_t y = y0; y <= y1; ++y) {
        std::int64_t w0 = r0, w1 = r1, w2 = r2;
        for (std::int64_t x = x0; x <= x1; ++x) {
            if ((w0 + b0) >= 0 && (w1 + b1) >= 0 && (w2 + b2) >= 0 &&
                (!cov || (*cov)[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)])) {
                // The bias serves the inside test only. The weights use the unbiased values, whose
                // sum is the area, so they add up to 1 within rounding.
                float l0 = static_cast<float>(static_cast<double>(w0) * inv);
                float l1 = static_cast<float>(static_cast<double>(w1) * inv);
                float l2 = static_cast<float>(static_cast<double>(w2) * inv);
                // Weights belong to a, b, c as given (b and c traded places above when swapped).
                if (swapped) std::swap(l1, l2);
                fn(static_cast<int>(x), static_cast<int>(y), l0, l1, l2);
            }
            w0 += sx0;
            w1 += sx1;
            w2 += sx2;
        }
        r0 += sy0;
        r1 += sy1;
        r2 += sy2;
    }
}

Color Sample(const CanvasRasterizer::Paint& paint, float u, float v) {
    // White is neutral in the later multiplication, so an untextured graphic shows its vertex
    // colour and tint alone.
    if (!paint.texture || paint.texture->empty()) return {1, 1, 1, 1};
    if (paint.bilinear) return paint.texture->SampleBilinear(u, v);
    Rgba8 t = paint.texture->SampleClamped(u, v);
    return {static_cast<float>(t.r) / 255.0f, static_cast<float>(t.g) / 255.0f, static_cast<float>(t.b) / 255.0f,
            static_cast<float>(t.a) / 255.0f};
}

template <typename Fn>
void ForEachTriangle(const std::vector<RasterVertex>& verts, const std::vector<std::int32_t>& indices, Fn&& fn) {
    const auto n = static_cast<std::int64_t>(verts.size());
    // One or two indices left over at the end are ignored, and a triangle with an index outside
    // the vertices is skipped without affecting the others.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        std::int32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        fn(verts[static_cast<size_t>(a)], verts[static_cast<size_t>(b)], verts[static_cast<size_t>(c)]);
    }
}

Color Lerp3(const Color& a, const Color& b, const Color& c, float l0, float l1, float l2) {
    return {a.r * l0 + b.r * l1 + c.r * l2, a.g * l0 + b.g * l1 + c.g * l2, a.b * l0 + b.b * l1 + c.b * l2,
            a.a * l0 + b.a * l1 + c.a * l2};
}

}  // namespace

void CanvasRasterizer::DrawTriangles(PixelBuffer& target, const std::vector<RasterVertex>& verts,
                                     const std::vector<std::int32_t>& indices, const Paint& paint, const Clip& clip) {
    const int w = target.width(), h = target.height();
    std::vector<Rgba8>& px = target.pixels();
    ForEachTriangle(verts, indices, [&](const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
        // One colour over the whole triangle needs no interpolation.
        const bool flat = a.color == b.color && b.color == c.color;
        ForEachPixel(a, b, c, w, h, clip, [&](int x, int y, float l0, float l1, float l2) {
            Color vc = flat ? a.color : Lerp3(a.color, b.color, c.color, l0, l1, l2);
            Color t = Sample(paint, a.u * l0 + b.u * l1 + c.u * l2, a.v * l0 + b.v * l1 + c.v * l2);
            // Texture, vertex colour and tint multiply channel by channel: alphas of 0.5, 0.5 and
            // 0.8 give 0.2.
            Color s{t.r * vc.r * paint.tint.r, t.g * vc.g * paint.tint.g, t.b * vc.b * paint.tint.b,
                    t.a * vc.a * paint.tint.a};
            Rgba8& dst = px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
            dst = BlendPixel(paint.blend, s, dst);
        });
    });
}

void CanvasRasterizer::CoverTriangles(std::vector<std::uint8_t>& coverage, int width, int height,
                                      const std::vector<RasterVertex>& verts, const std::vector<std::int32_t>& indices,
                                      const Paint& paint, const Clip& clip) {
    // When the size already matches, resize leaves the bytes as they are, so coverage from several
    // calls adds up; only newly added bytes start at 0.
    coverage.resize(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    ForEachTriangle(verts, indices, [&](const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
        ForEachPixel(a, b, c, width, height, clip, [&](int x, int y, float l0, float l1, float l2) {
            float va = a.color.a * l0 + b.color.a * l1 + c.color.a * l2;
            float ta = Sample(paint, a.u * l0 + b.u * l1 + c.u * l2, a.v * l0 + b.v * l1 + c.v * l2).a;
            // The stencil is on or off: the faintest alpha above zero covers a pixel fully, and a
            // transparent one leaves earlier coverage in place.
            if (va * ta > 0.0f) coverage[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = 1;
        });
    });
}

namespace {

// Screen point (pixels from the bottom-left) of a world point; false behind the camera.
bool ToScreen(const Vec3& world, const Camera* camera, Vec2& out) {
    // Without a camera, world x and y are taken as pixels, which matches how Canvas::FitToScreen
    // places an overlay canvas.
    if (!camera) {
        out = {world.x, world.y};
        return true;
    }
    Vec3 s = camera->WorldToScreenPoint(world);
    // Depth zero is refused as well as negative depth.
    if (!(s.z > 0.0f)) return false;
    out = {s.x, s.y};
    return true;
}

CanvasRasterizer::Paint PaintOf(const CanvasRenderer& r, bool bilinear) {
    CanvasRasterizer::Paint p;
    Ref<Texture> tex = r.texture();
    if (Alive(tex)) p.texture = tex->PixelData();
    Ref<Material> m = r.material();
    if (Alive(m)) {
        p.tint = m->color();
        // A material without a live shader falls back to alpha blending; without a live material
        // the paint keeps its default tint and blend.
        p.blend = Alive(m->shader()) ? m->shader()->blend() : ShaderBlend::AlphaBlend;
    }
    p.tint = p.tint * r.GetColor();
    p.bilinear = bilinear;
    return p;
}

// One frame's clips: the stencil of each mask, made once when first needed.
class FrameClips {
public:
    FrameClips(int width, int height, bool bilinear) : width_(width), height_(height), bilinear_(bilinear) {}

    CanvasRasterizer::Clip ClipOf(const Graphic& g, const Camera* camera) {
        CanvasRasterizer::Clip clip;
        for (RectMask2D* r : Clipping::RectClipsAbove(g)) Intersect(clip, *r, camera);
        std::vector<Mask*> masks = Clipping::MasksAbove(g);
        // Only the first mask is looked up. StencilOf sends that mask's own graphic through ClipOf
        // again, so the masks above it are already cut into its stencil. The recursion ends only
        // because a mask must not be listed above its own graphic.
        if (!masks.empty()) clip.coverage = &StencilOf(*masks.front(), camera);
        return clip;
    }

private:
    void Intersect(CanvasRasterizer::Clip& clip, const RectMask2D& r, const Camera* camera) {
        RectTransform* rt = r.rectTransform();
        if (!rt) return;
        // The clip is the upright box around the four projected corners, so a rotated rect lets
        // through more than its exact shape.
        float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        for (const Vec3& corner : rt->GetWorldCorners()) {
            Vec2 s;
            if (!ToScreen(corner, camera, s)) {
                clip.x1 = clip.x0;  // a clip behind the camera lets nothing through
                return;
            }
            minX = std::min(minX, s.x);
            maxX = std::max(maxX, s.x);
            minY = std::min(minY, s.y);
            maxY = std::max(maxY, s.y);
        }
        // A pixel is inside when its centre is; rows run from the top.
        auto edge = [](float v) { return static_cast<int>(std::ceil(v - 0.5f)); };
        // Flips to rows from the top. In a target 100 high, screen y 20 to 60 becomes 40 to 80;
        // the rounding keeps y0 = 40 and y1 = 80, so rows 40 to 79 are inside.
        float top = static_cast<float>(height_) - maxY, bottom = static_cast<float>(height_) - minY;
        // Taking the larger start and the smaller end can only shrink the clip, so nested rect
        // masks combine in any order.
        clip.x0 = std::max(clip.x0, edge(minX));
        clip.x1 = std::min(clip.x1, edge(maxX));
        clip.y0 = std::max(clip.y0, edge(top));
        clip.y1 = std::min(clip.y1, edge(bottom));
    }

    const std::vector<std::uint8_t>& StencilOf(const Mask& mask, const Camera* camera) {
        auto it = stencils_.find(&mask);
        if (it != stencils_.end()) return it->second;
        // Starts with nothing covered, so a mask without a graphic or renderer hides everything it
        // clips.
        std::vector<std::uint8_t> cov(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
        Graphic* g = mask.graphic();
        CanvasRenderer* r = g ? g->canvasRenderer() : nullptr;
        if (g && r) {
            CanvasRasterizer::Clip outer = ClipOf(*g, camera);  // the mask's own clips
            CanvasRasterizer::CoverTriangles(cov, width_, height_, CanvasRasterizer::ToPixels(*g, camera, height_),
                                             r->indices(), PaintOf(*r, bilinear_), outer);
        }
        // References to unordered_map elements survive rehashing, so a Clip can keep pointing at
        // its stencil while others are added, as long as this FrameClips lives. The iterator from
        // the search above is not reused, since the recursion may have inserted entries.
        return stencils_.emplace(&mask, std::move(cov)).first->second;
    }

    int width_, height_;
    bool bilinear_;
    std::unordered_map<const Mask*, std::vector<std::uint8_t>> stencils_;
};

// A mask graphic that is hidden still clips, but is not drawn.
bool HiddenMaskGraphic(const Graphic& g) {
    for (Component* c : g.sceneObject()->components())
        if (auto* m = dynamic_cast<Mask*>(c); m && m->MaskEnabled() && m->graphic() == &g && !m->showMaskGraphic())
            return true;
    return false;
}

}  // namespace

std::vector<RasterVertex> CanvasRasterizer::ToPixels(const Graphic& g, const Camera* camera, int height) {
    std::vector<RasterVertex> out;
    CanvasRenderer* r = g.canvasRenderer();
    if (!r || !g.transform()) return out;
    const Mat4 m = g.transform()->localToWorldMatrix();
    const auto& pos = r->positions();
    const auto& col = r->colors();
    const auto& uv = r->uv0();
    out.reserve(pos.size());
    for (size_t i = 0; i < pos.size(); ++i) {
        Vec2 s;
        // One vertex that cannot be projected drops the whole graphic: Render skips an empty
        // result, and a stencil gets no coverage from it.
        if (!ToScreen(m.MultiplyPoint3x4(pos[i]), camera, s)) return {};
        RasterVertex v;
        v.x = s.x;
        // Screen y grows upwards from the bottom, while buffer rows run down from the top.
        v.y = static_cast<float>(height) - s.y;
        if (i < col.size())
            v.color = {static_cast<float>(col[i].r) / 255.0f, static_cast<float>(col[i].g) / 255.0f,
                       static_cast<float>(col[i].b) / 255.0f, static_cast<float>(col[i].a) / 255.0f};
        // Colours and texture coordinates may be shorter than the positions; the vertices beyond
        // them keep the defaults of RasterVertex.
        if (i < uv.size()) {
            v.u = uv[i].x;
            v.v = uv[i].y;
        }
        out.push_back(v);
    }
    return out;
}

void CanvasRasterizer::Render(PixelBuffer& target, const RasterOptions& options) {
    target.Fill(options.clearColor);
    const int w = target.width(), h = target.height();
    // Made anew for each call, because the stencils hold pixel positions that are out of date once
    // a mask or camera moves or the target changes size.
    FrameClips clips(w, h, options.bilinear);
    for (const CanvasDrawItem& item : CanvasSorting::DrawOrder()) {
        const Graphic& g = *item.graphic;
        // A camera with a live target texture draws there, so its graphics stay out of this
        // buffer.
        if (item.camera && Alive(item.camera->targetTexture())) continue;
        // World-space units are not pixels, so without a camera there is no way to place such a
        // canvas on the screen.
        if (!item.camera && item.unit->rootCanvas()->renderMode() == RenderMode::WorldSpace) continue;
        CanvasRenderer* r = g.canvasRenderer();
        if (!r || r->indices().empty() || HiddenMaskGraphic(g)) continue;
        float alpha = r->GetInheritedAlpha();
        // Leaves before any vertex work when nothing would show; the negated test also stops a NaN
        // alpha.
        if (!(alpha > 0.0f)) continue;
        std::vector<RasterVertex> verts = ToPixels(g, item.camera, h);
        if (verts.empty()) continue;
        Paint paint = PaintOf(*r, options.bilinear);
        // Folding the inherited alpha into the tint lets the one multiplication per pixel apply
        // it, and leaves the renderer's own colour unchanged.
        paint.tint.a *= alpha;
        DrawTriangles(target, verts, r->indices(), paint, clips.ClipOf(g, item.camera));
    }
}

PixelBuffer CanvasRasterizer::RenderScreen(const RasterOptions& options) {
    // Overlay canvases are laid out in screen pixels, so a buffer of the screen's size maps one
    // unit to one pixel.
    PixelBuffer out(Screen::width(), Screen::height(), options.clearColor);
    Render(out, options);
    return out;
}

}  // namespace torvex
