// The drawing side of the UI particle emitter: the texture-sheet uv table with its flips, the
// quads of billboards and stretched particles, packing and asset application.

#include <gtest/gtest.h>

#include <cmath>

#include "assets/AssetLink.h"
#include "platform/corelib/Random.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/Texture.h"
#include "platform/engine/math/Random.h"
#include "platform/engine/ui/MeshBuilder.h"
#include "ui_widgets/UIParticle.h"
#include "widgets_fixture.h"

namespace vask {
namespace {

using torvex::Ref;
using torvex::Vec2;
using torvex::Vec3;
using P = UIParticle;

bool Near(Vec2 a, Vec2 b) { return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f; }
// Mesh vertices carry uv0 as a Vec4; only x and y are compared.
bool Near(const torvex::Vec4& a, Vec2 b) { return Near(Vec2{a.x, a.y}, b); }

// Fixture for the mesh checks: Emitter makes particles at rest, Build makes one mesh from them and
// hands it out for reading.
class ParticleMeshTest : public test::WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        torvex::Random::Global().Seed(7);
        corelib::Random::Shared().Seed(11);
        tex_ = torvex::Texture2D::Create(8, 8);
    }
    // A stopped emitter with a texture, started, holding `count` particles at rest.
    Ref<P> Emitter(int count = 1, const char* name = "fx") {
        auto fx = Box(name, {20, 10})->AddComponent<P>();
        // All settings are made before the first frame, which starts the emitter. With playing
        // off, no births but the `count` ones emitted by hand reach the mesh.
        fx->SetPlayOnAwake(false);
        fx->SetTexture(tex_);
        fx->mStartSpeed = std::make_shared<P::VarFloat>(0.0f);
        fx->mStartLifeTime = std::make_shared<P::VarFloat>(100.0f);
        fx->hasShape = true;
        fx->mShape = std::make_shared<P::EmitShape>();  // a sphere's centre: all at the origin
        sp_.Frame(0.01f);
        fx->Emit(count, false);
        return fx;
    }
    // Marks the mesh dirty first so that Rebuild really builds it. The builder returned is shared
    // by all graphics, so the reference shows this mesh only until the next build; read it before
    // calling Build again.
    static const torvex::MeshBuilder& Build(P& fx) {
        fx.SetVerticesDirty();
        fx.Rebuild(torvex::CanvasUpdate::PreRender);
        return torvex::Graphic::SharedBuilder();
    }
    Ref<torvex::Texture2D> tex_;
};

TEST_F(ParticleMeshTest, TilesAreNumberedRowByRowFromTheTop) {
    auto fx = Emitter();
    fx->hasFrameAnimation = true;
    fx->SetTilesX(4);
    fx->SetTilesY(2);
    // The setters alone do not fill the uv table; building the mesh does.
    Build(*fx);
    ASSERT_EQ(fx->uvLength(), 8);
    const auto& uv = fx->uvTable();
    // Four columns and two rows make tiles 0.25 wide and 0.5 high. Tile 0 lies in the upper row,
    // so it covers u 0 to 0.25 and v 0.5 to 1; tile 7 is column 3 of the lower row.
    EXPECT_TRUE(Near(uv[0][0], {0.0f, 0.5f}));   // BL of the top-left tile
    EXPECT_TRUE(Near(uv[0][2], {0.25f, 1.0f}));  // TR
    EXPECT_TRUE(Near(uv[7][0], {0.75f, 0.0f}));  // the bottom-right tile
    EXPECT_TRUE(Near(uv[7][2], {1.0f, 0.5f}));
}

TEST_F(ParticleMeshTest, FlipTableOnASingleFrame) {
    struct Case {
        UIFlip flip;
        Vec2 slot0, slot3;
    };
    // Slot 0 is the lower left corner and slot 3 the lower right. One slot would not tell the
    // flips apart: Left and Horizontally both put (1, 0) in slot 0, and only slot 3 separates
    // them. An unknown value acts like Nothing.
    const Case cases[] = {
        {UIFlip::Nothing, {0, 0}, {1, 0}},      {UIFlip::Left, {1, 0}, {1, 1}},
        {UIFlip::Right, {0, 1}, {0, 0}},        {UIFlip::Horizontally, {1, 0}, {0, 0}},
        {UIFlip::Vertically, {0, 1}, {1, 1}},   {UIFlip::Both, {1, 1}, {0, 1}},
        {static_cast<UIFlip>(9), {0, 0}, {1, 0}},
    };
    auto fx = Emitter();
    for (const Case& c : cases) {
        fx->SetFlip(c.flip);
        const auto& vh = Build(*fx);
        ASSERT_EQ(vh.currentVertCount(), 4);
        EXPECT_TRUE(Near(vh.vertices()[0].uv0, c.slot0)) << static_cast<int>(c.flip);
        EXPECT_TRUE(Near(vh.vertices()[3].uv0, c.slot3)) << static_cast<int>(c.flip);
    }
}

TEST_F(ParticleMeshTest, FlipHorizontalShowsAtTheNextRegeneration) {
    auto fx = Emitter();
    EXPECT_TRUE(Near(Build(*fx).vertices()[0].uv0, {0, 0}));
    fx->FlipHorizontal(false);
    EXPECT_EQ(fx->flip(), UIFlip::Horizontally);
    EXPECT_TRUE(Near(Build(*fx).vertices()[0].uv0, {0, 0})) << "stored only";
    // Changing the tile count makes the table stale. Frame animation is not switched on here, so
    // the quad still spans the whole texture and its lower left corner gets u = 1, not 0.5.
    fx->SetTilesX(2);  // any regeneration shows it
    EXPECT_TRUE(Near(Build(*fx).vertices()[0].uv0, {1, 0}));

    // Before the start occasion the table is stale anyway: it shows at once.
    auto fresh = Box("fresh", {20, 10})->AddComponent<P>();
    auto child = Box("child", {20, 10}, {}, fresh->transform())->AddComponent<P>();
    fresh->SetFlip(UIFlip::Left);
    // With children included, each emitter turns its own value around: Left becomes Right on the
    // parent, and the child goes from no flip to Horizontally.
    fresh->FlipHorizontal(true);
    EXPECT_EQ(fresh->flip(), UIFlip::Right);
    EXPECT_EQ(child->flip(), UIFlip::Horizontally);
    for (auto& e : {fresh, child}) {
        e->SetTexture(tex_);
        e->SetPlayOnAwake(false);
    }
    sp_.Frame(0.01f);
    child->Emit(1, false);
    EXPECT_TRUE(Near(Build(*child).vertices()[0].uv0, {1, 0}));
}

TEST_F(ParticleMeshTest, ShrunkTilesKeepTheTableAndClampTheFrames) {
    auto fx = Emitter(3);
    fx->hasFrameAnimation = true;
    fx->SetTilesX(4);
    fx->SetTilesY(4);
    fx->mFrameOverLifeTime = std::make_shared<P::VarFloat>(13.0f);
    sp_.Frames(2, 0.01f);  // a step reads the frame count the canvas build of the frame before made
    Build(*fx);
    ASSERT_EQ(fx->uvLength(), 16);
    EXPECT_EQ(fx->Particles()[0].animatedFrame(), 13);
    // Two tiles remain, so the last valid frame is 1 and the particles' 13 is clamped to it. This
    // happens in the build itself, as no step runs in between.
    fx->SetTilesX(2);
    fx->SetTilesY(1);
    Build(*fx);
    EXPECT_EQ(fx->uvLength(), 2);
    // Because the table keeps its old size, uvLength() and not the size of uvTable() tells how
    // many entries are valid.
    EXPECT_EQ(fx->uvTable().size(), 16u) << "never shrunk";
    EXPECT_TRUE(Near(fx->uvTable()[1][0], {0.5f, 0.0f}));
    for (const auto& p : fx->Particles()) EXPECT_EQ(p.animatedFrame(), 1);
}

TEST_F(ParticleMeshTest, StretchedAtRestIsADegenerateQuadAtTheParticle) {
    auto fx = Emitter();
    fx->isStretched = true;
    fx->transform()->SetLocalPosition({30, 40, 0});
    sp_.Frame(0.01f);  // the particle stays where it was born; the emitter moved away
    const auto& vh = Build(*fx);
    ASSERT_EQ(vh.currentVertCount(), 4);
    // Vertices are in the emitter's space, so the particle's position is brought there first. The
    // emitter moved 30 to the right, which leaves the particle at x = -30.
    const Vec3 at = fx->relativeToLocal().MultiplyPoint3x4(fx->Particles()[0].position);
    // A particle at rest has no length to stretch along, so all four corners fall on its position;
    // the quad is still written.
    for (const auto& v : vh.vertices()) EXPECT_LT((v.position - at).Magnitude(), 1e-4f);
    EXPECT_NEAR(at.x, -30.0f, 1e-3);
}

TEST_F(ParticleMeshTest, BillboardsStayUprightUnderARotatedEmitter) {
    auto fx = Emitter();
    fx->transform()->SetLocalEulerAngles({0, 0, 30});
    sp_.Frame(0.01f);
    const auto& vh = Build(*fx);
    ASSERT_EQ(vh.currentVertCount(), 4);
    std::vector<Vec3> world;
    // The mesh is local to the rotated emitter, so its corners must be turned back by 30 degrees
    // to look upright. Only in world space does that show.
    for (const auto& v : vh.vertices()) world.push_back(fx->transform()->TransformPoint(v.position));
    // BL, TL, TR, BR of a 20 x 10 quad, axis-aligned on the screen.
    EXPECT_NEAR(world[0].x, world[1].x, 1e-3);
    EXPECT_NEAR(world[1].y, world[2].y, 1e-3);
    EXPECT_NEAR(world[2].x - world[1].x, 20.0f, 1e-3);
    EXPECT_NEAR(world[1].y - world[0].y, 10.0f, 1e-3);
    const auto& idx = vh.indices();
    ASSERT_EQ(idx.size(), 6u);
    // The second triangle runs 2, 3, 0.
    EXPECT_EQ(idx[3], 2);
    EXPECT_EQ(idx[5], 0);
}

TEST_F(ParticleMeshTest, VertexColourIsParticleTimesAnimatedTimesGraphic) {
    auto fx = Emitter();
    fx->SetColor(torvex::Color(1, 0.5f, 1, 1));
    fx->mColorByLife = std::make_shared<P::VarColor>(torvex::Color(0.5f, 1, 1, 0.5f));
    fx->hasColorByLife = true;
    // The step gives the particle its over-life colour before the mesh is built from it.
    sp_.Frame(0.01f);
    const auto c = Build(*fx).vertices()[0].color;
    // Red is 1 * 0.5 * 1 = 0.5, and 0.5 * 255 = 127.5 is rounded to 128. Green gets its 0.5 from
    // the graphic, alpha from the over-life colour.
    EXPECT_EQ(c.r, 128);
    EXPECT_EQ(c.g, 128);
    EXPECT_EQ(c.b, 255);
    EXPECT_EQ(c.a, 128);
}

TEST_F(ParticleMeshTest, NoTextureOrNoParticlesDrawNothing) {
    auto fx = Emitter();
    fx->SetTexture(nullptr);
    EXPECT_EQ(Build(*fx).currentVertCount(), 0);
    fx->SetTexture(tex_);
    // The missing texture only suppressed the drawing; the particle is still alive and shows again
    // without a new Emit.
    EXPECT_EQ(Build(*fx).currentVertCount(), 4);
    fx->Clear(false);
    EXPECT_TRUE(fx->verticesDirty()) << "a cleared emitter redraws at once";
    EXPECT_EQ(Build(*fx).currentVertCount(), 0);
}

TEST_F(ParticleMeshTest, APageTextureMapsTheUvsAndItsRemovalBringsThemBack) {
    auto fx = Emitter();
    auto page = torvex::Texture2D::Create(64, 64);
    fx->mPackable = true;  // as a template sets it: no packer involved
    util::Matrix2D m = util::Matrix2D::identity();
    // The diagonal scales and column 2 shifts: u becomes 0.5 * u + 0.5 and v becomes 0.25 * v +
    // 0.25. So (0, 0) maps to (0.5, 0.25) and (1, 1) to (1, 0.5).
    m(0, 0) = 0.5f;
    m(1, 1) = 0.25f;
    m(0, 2) = 0.5f;
    m(1, 2) = 0.25f;
    fx->OnPackTexture(page, m);
    EXPECT_EQ(fx->mainTexture(), page);
    const auto& packed = Build(*fx);
    EXPECT_TRUE(Near(packed.vertices()[0].uv0, {0.5f, 0.25f}));
    EXPECT_TRUE(Near(packed.vertices()[2].uv0, {1.0f, 0.5f}));
    // A null page takes the packing away: the emitter returns to its own texture and to unmapped
    // uvs.
    fx->OnPackTexture(nullptr, util::Matrix2D::zero());
    EXPECT_EQ(fx->mainTexture(), tex_);
    const auto& plain = Build(*fx);
    EXPECT_TRUE(Near(plain.vertices()[0].uv0, {0, 0}));
    EXPECT_TRUE(Near(plain.vertices()[2].uv0, {1, 1}));
}

TEST_F(ParticleMeshTest, AssetsApplyOverTheExpectedOldValue) {
    auto fx = Emitter();
    auto other = torvex::Texture2D::Create(4, 4);
    // The force token writes over whatever texture is set, and `from` then reports the new one.
    Ref<torvex::Object> from = AssetLink::FORCE_APPLY_FROM();
    EXPECT_TRUE(fx->OnApplyAsset("mTex", from, Ref<torvex::Object>(other)));
    EXPECT_EQ(fx->texture(), other);
    EXPECT_EQ(from, Ref<torvex::Object>(other));
    // The field holds `other` by now, so tex_ as the expected old value no longer fits. The call
    // still returns true, because the field name is known.
    Ref<torvex::Object> stale(tex_);
    EXPECT_TRUE(fx->OnApplyAsset("mTex", stale, Ref<torvex::Object>(tex_)));
    EXPECT_EQ(fx->texture(), other) << "a stale old value writes nothing";
    auto mat = torvex::Material::Create(torvex::Shader::Register("Test/Particle"));
    Ref<torvex::Object> mfrom = AssetLink::FORCE_APPLY_FROM();
    EXPECT_TRUE(fx->OnApplyAsset("m_Material", mfrom, Ref<torvex::Object>(mat)));
    EXPECT_EQ(fx->material(), mat);
    Ref<torvex::Object> none;
    // False is kept for field names the emitter does not handle as assets.
    EXPECT_FALSE(fx->OnApplyAsset("m_Color", none, Ref<torvex::Object>(mat)));
    EXPECT_EQ(fx->assetFieldName(), "mTex");
}

}  // namespace
}  // namespace vask
