/*
 * Draws textured rectangles in software into the active RenderTexture. A single static state holds
 * the model-view matrix, the projection and a stack of saved pairs, and every call shares it.
 * DrawTexture combines the two matrices into a map from rect space to target pixels, walks the
 * covered pixels, samples the texture and blends through Paint and BlendPixel. Blit wraps that for
 * a full-target copy and restores the matrices afterwards, but leaves its destination active.
 */
#include "platform/engine/assets/ImmediateDraw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/corelib/Exceptions.h"

namespace torvex {

namespace {

struct DrawState {
    Mat4 modelView = Mat4::Identity();
    Mat4 projection = Mat4::Identity();
    // Each entry holds the model-view matrix first and the projection second; PopMatrix relies on
    // that order.
    std::vector<std::pair<Mat4, Mat4>> stack;
};

DrawState& State() {
    static DrawState s;
    return s;
}

// The material's part of a draw, read once per draw rather than per pixel: the tint and the blend.
struct Paint {
    // Stays true without a material, and Combine then writes the sample unchanged, with neither
    // tint nor blending.
    bool none = true;
    Color tint;
    ShaderBlend blend = ShaderBlend::Copy;

    explicit Paint(const Material* mat) {
        if (!mat) return;
        none = false;
        tint = mat->color();
        // A material whose shader is missing or no longer alive still tints but overwrites the
        // target.
        blend = Alive(mat->shader().Get()) ? mat->shader()->blend() : ShaderBlend::Copy;
    }

    Rgba8 Combine(Rgba8 src, Rgba8 dst) const {
        if (none) return src;
        Color s{static_cast<float>(src.r) / 255.0f * tint.r, static_cast<float>(src.g) / 255.0f * tint.g,
                static_cast<float>(src.b) / 255.0f * tint.b, static_cast<float>(src.a) / 255.0f * tint.a};
        return BlendPixel(blend, s, dst);
    }
};

}  // namespace

namespace {
// Rgba8::FromUnit for the per-pixel path: clamped to 0..1 (NaN gives 0), then rounded to the
// nearest byte with halves to even (the default rounding of lrintf).
std::uint8_t UnitToByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    // A value of 0.5 gives 127.5, which rounds to 128.
    return static_cast<std::uint8_t>(std::lrintf(v * 255.0f));
}
}  // namespace

Rgba8 BlendPixel(ShaderBlend blend, const Color& s, Rgba8 dst) {
    auto byte = UnitToByte;
    float dr = static_cast<float>(dst.r) / 255.0f, dg = static_cast<float>(dst.g) / 255.0f,
          db = static_cast<float>(dst.b) / 255.0f, da = static_cast<float>(dst.a) / 255.0f;
    switch (blend) {
        case ShaderBlend::Copy: return {byte(s.r), byte(s.g), byte(s.b), byte(s.a)};
        case ShaderBlend::AlphaBlend: {
            // Straight alpha: the colours weigh by their alphas, the result is divided back.
            float a = s.a + da * (1 - s.a);
            // Both source and target are fully transparent here, and the division below would be
            // by zero.
            if (!(a > 0.0f)) return {0, 0, 0, 0};
            // The target's share of the result. Red at alpha 0.5 over opaque blue gives a = 1 and
            // k = 0.5, so the pixel becomes (128, 0, 128, 255).
            float k = da * (1 - s.a);
            return {byte((s.r * s.a + dr * k) / a), byte((s.g * s.a + dg * k) / a), byte((s.b * s.a + db * k) / a),
                    byte(a)};
        }
        // The target's alpha is kept and sums saturate: 200 plus an opaque 100 gives 255.
        case ShaderBlend::Additive: return {byte(dr + s.r * s.a), byte(dg + s.g * s.a), byte(db + s.b * s.a), byte(da)};
    }
    // Reached only for a value outside the listed blends, which is then treated as Copy.
    return {byte(s.r), byte(s.g), byte(s.b), byte(s.a)};
}

void ImmediateDraw::PushMatrix() { State().stack.emplace_back(State().modelView, State().projection); }

void ImmediateDraw::PopMatrix() {
    auto& s = State();
    if (s.stack.empty()) throw corelib::InvalidOperationException("PopMatrix without a matching PushMatrix.");
    s.modelView = s.stack.back().first;
    s.projection = s.stack.back().second;
    s.stack.pop_back();
}

int ImmediateDraw::matrixDepth() noexcept { return static_cast<int>(State().stack.size()); }

void ImmediateDraw::LoadPixelMatrix() {
    RenderTexture* t = RenderTexture::active();
    float w = t ? static_cast<float>(t->width()) : 1.0f, h = t ? static_cast<float>(t->height()) : 1.0f;
    // Passing the height as bottom and 0 as top makes y run down from the top row. Without an
    // active target the area is 1x1.
    LoadPixelMatrix(0.0f, w, h, 0.0f);
}

// Also resets the model-view matrix, so any MultMatrix has to come after this call.
void ImmediateDraw::LoadPixelMatrix(float left, float right, float bottom, float top) {
    State().projection = Mat4::Ortho(left, right, bottom, top, -1.0f, 1.0f);
    State().modelView = Mat4::Identity();
}

// Here bottom is 0 and top is 1, so y runs upwards, opposite to the pixel matrix above.
void ImmediateDraw::LoadOrtho() { LoadPixelMatrix(0.0f, 1.0f, 0.0f, 1.0f); }

void ImmediateDraw::LoadIdentity() { State().modelView = Mat4::Identity(); }

// Multiplies on the right, so the newest matrix acts on points first, before those already loaded.
void ImmediateDraw::MultMatrix(const Mat4& m) { State().modelView = State().modelView * m; }

const Mat4& ImmediateDraw::modelView() noexcept { return State().modelView; }
const Mat4& ImmediateDraw::projection() noexcept { return State().projection; }

void ImmediateDraw::Clear(Color color) {
    RenderTexture* t = RenderTexture::active();
    if (!t || !t->IsCreated()) return;
    t->mutablePixels().Fill(Rgba8(color));
}

void ImmediateDraw::DrawTexture(const Rect& rect, const Texture* texture, const Material* material) {
    RenderTexture* target = RenderTexture::active();
    if (!target || !target->IsCreated() || !Alive(texture) || !texture->PixelData()) return;
    // Only a zero size is skipped. A negative width or height passes and draws the texture
    // mirrored.
    if (!(rect.width != 0.0f) || !(rect.height != 0.0f)) return;
    PixelBuffer& dst = target->mutablePixels();
    const float W = static_cast<float>(dst.width()), H = static_cast<float>(dst.height());

    // Rect space -> target pixels (x right, y down from the top row), as a 2D affine map.
    Mat4 full = State().projection * State().modelView;
    auto toPixel = [&](float x, float y) {
        Vec3 c = full.MultiplyPoint(Vec3(x, y, 0.0f));
        // Maps -1..1 to the target's size and flips y: with W = 200, x = 0 lands at 100, and y = 1
        // lands on the top edge.
        return Vec2((c.x + 1.0f) * 0.5f * W, (1.0f - c.y) * 0.5f * H);
    };
    Vec2 o = toPixel(rect.x, rect.y);
    Vec2 ex = toPixel(rect.x + rect.width, rect.y) - o;   // along the rect's width
    Vec2 ey = toPixel(rect.x, rect.y + rect.height) - o;  // along the rect's height
    float det = ex.x * ey.y - ex.y * ey.x;
    // The determinant is the signed pixel area of the mapped rect and the divisor further down. A
    // collapsed rect or non-finite coordinates end the draw here.
    if (!(std::fabs(det) > 1e-12f) || !std::isfinite(det)) return;

    // Takes all four corners because a rotated or mirrored rect can have its extremes at any of
    // them.
    float minX = std::min({o.x, o.x + ex.x, o.x + ey.x, o.x + ex.x + ey.x});
    float maxX = std::max({o.x, o.x + ex.x, o.x + ey.x, o.x + ex.x + ey.x});
    float minY = std::min({o.y, o.y + ex.y, o.y + ey.y, o.y + ex.y + ey.y});
    float maxY = std::max({o.y, o.y + ex.y, o.y + ey.y, o.y + ex.y + ey.y});
    // Clips the box to the target. A rect wholly outside gives an empty range, so the loops do
    // nothing.
    int x0 = std::max(0, static_cast<int>(std::floor(minX))), x1 = std::min(dst.width(), static_cast<int>(std::ceil(maxX)));
    int y0 = std::max(0, static_cast<int>(std::floor(minY))), y1 = std::min(dst.height(), static_cast<int>(std::ceil(maxY)));

    const Paint paint(material);
    Vec2 uvOffset(0.0f, 0.0f), uvScale(1.0f, 1.0f);
    if (material) {
        uvOffset = material->mainTextureOffset();
        uvScale = material->mainTextureScale();
    }
    for (int py = y0; py < y1; ++py) {
        for (int px = x0; px < x1; ++px) {
            // Pixel centre in the rect's unit coordinates (s along width, t along height).
            float dx = static_cast<float>(px) + 0.5f - o.x, dy = static_cast<float>(py) + 0.5f - o.y;
            // Solves the affine map backwards for s and t. For a 100x50 rect at the origin under
            // the pixel matrix, det is 5000, and pixel (25, 10) gives s = 25.5 * 50 / 5000 = 0.255
            // and t = 100 * 10.5 / 5000 = 0.21.
            float s = (dx * ey.y - dy * ey.x) / det;
            float t = (ex.x * dy - ex.y * dx) / det;
            // The upper bounds are exclusive, so a pixel centre on the edge between two adjoining
            // rects is not meant for both, which would show when blending.
            if (s < 0.0f || s >= 1.0f || t < 0.0f || t >= 1.0f) continue;
            float u = s * uvScale.x + uvOffset.x;
            // The rect's y edge corresponds to v = 1, so t is flipped before scale and offset are
            // applied; t = 0.21 becomes 0.79.
            float v = (1.0f - t) * uvScale.y + uvOffset.y;
            Rgba8 src = texture->Sample(u, v);
            Rgba8& out = dst.pixels()[static_cast<std::size_t>(py) * static_cast<std::size_t>(dst.width()) + static_cast<std::size_t>(px)];
            out = paint.Combine(src, out);
        }
    }
}

void ImmediateDraw::Blit(const Texture* source, RenderTexture* dest, const Material* material) {
    if (!dest) return;
    RenderTexture::SetActive(dest);
    if (!dest->IsCreated()) return;
    // Pushed only after the early returns, so they need no matching pop.
    PushMatrix();
    LoadPixelMatrix(0.0f, static_cast<float>(dest->width()), static_cast<float>(dest->height()), 0.0f);
    try {
        DrawTexture(Rect(0.0f, 0.0f, static_cast<float>(dest->width()), static_cast<float>(dest->height())), source,
                    material);
    } catch (...) {
        // Keeps the stack balanced when the draw throws, then passes the exception on.
        PopMatrix();
        throw;
    }
    PopMatrix();
}

void ImmediateDraw::Reset() {
    // Drops the saved matrices as well, so a PopMatrix for an earlier PushMatrix throws
    // afterwards.
    State() = DrawState();
}

}  // namespace torvex
