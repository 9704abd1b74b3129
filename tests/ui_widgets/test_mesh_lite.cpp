// The mesh graphic (meshes from bundles made by the mesh importer from its text form, packing
// with the uv remap and its vertex limit, the texture from a loader) and the corner offsets.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

#include "assets/AssetLink.h"
#include "platform/engine/assets/BundleBuilder.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/ScreenCapture.h"
#include "ui_widgets/UIGraphicLoader.h"
#include "ui_widgets/UIMeshLite.h"
#include "ui_widgets/UIMultiSprite.h"
#include "packable_fixture.h"

namespace widgets_test {
namespace {

namespace fs = std::filesystem;
using torvex::Mesh;
using torvex::Vec3;
using vask::PackTexture;
using vask::UIMeshLite;
using vask::UIMeshModifier;
using vask::util::Matrix2D;

// The folder is created on every call. create_directories leaves an existing one alone, so a
// caller can write to the returned path at once.
std::string PicturePath(const char* name) {
    const fs::path dir = fs::path(VASK_BINARY_DIR) / "tests" / "ui_widgets" / "pictures";
    fs::create_directories(dir);
    return (dir / name).string();
}

// The text form of a star with `points` points around a centre vertex (radii 60 and 25).
std::string StarText(int points) {
    // Vertices, uv and triangles are filled by one loop, which keeps their indices in step: vertex
    // 0 is the centre and rim vertex i has index i + 1. Five points give 1 + 10 vertices and 10
    // triangles.
    std::ostringstream v, uv, t;
    v << "vertices = [(0, 0, 0)";
    uv << "uv = [(0.5, 0.5)";
    t << "triangles = [";
    for (int i = 0; i < points * 2; ++i) {
        // Two rim vertices belong to each point, so steps of pi / points close the circle after
        // points * 2 of them; with five points a step is 36 degrees. Step 0 lies straight up at
        // (0, 60), as x takes the sine and y the cosine.
        const float a = 3.14159265f * static_cast<float>(i) / static_cast<float>(points);
        const float r = i % 2 ? 25.0f : 60.0f;
        const float x = r * std::sin(a), y = r * std::cos(a);
        v << ", (" << x << ", " << y << ", 0)";
        // Dividing by 120, the outer diameter, and adding 0.5 brings -60..60 into 0..1: the tip at
        // (0, 60) gets the uv (0.5, 1).
        uv << ", (" << 0.5f + x / 120.0f << ", " << 0.5f + y / 120.0f << ")";
        // Each triangle joins the centre, this rim vertex and the next. The modulo closes the
        // ring: with five points, i = 9 gives 0, 10, 1 rather than an index of 11, which does not
        // exist. The comma is left out only before the first triangle.
        t << (i ? ", " : "") << "0, " << i + 1 << ", " << (i + 1) % (points * 2) + 1;
    }
    return v.str() + "]\n" + uv.str() + "]\n" + t.str() + "]\n";
}

// A square of side 10 with its corners listed from the origin, up, across and down. Index 2 is the
// corner whose uv is (1, 1), which is why the tests below read uv()[2].
constexpr const char* kQuadText =
    "vertices = [(0, 0, 0), (0, 10, 0), (10, 10, 0), (10, 0, 0)]\n"
    "uv = [(0, 0), (0, 1), (1, 1), (1, 0)]\ntriangles = [0, 1, 2, 2, 3, 0]\n";

// Each test finds both meshes as real packaged assets, so they come through LoadAsset and not from
// hand-filled Mesh objects. Grid supplies the meshes whose size matters and whose shape does not.
class MeshLiteTest : public AssetWidgetsTest {
protected:
    // The meshes "star" and "quad", read by the bundle importer from their text form into
    // packaged bundles.
    void SetUp() override {
        AssetWidgetsTest::SetUp();
        vask::AssetTreeData tree;
        tree.subs = {""};
        // One name serves as source folder, mesh file, bundle and asset record, and ImportedMesh
        // later loads by that same name. The first pair spells out its type because the list takes
        // its element type from it; the second converts to it.
        for (const auto& [name, text] : {std::pair<std::string, std::string>{"star", StarText(5)}, {"quad", kQuadText}}) {
            const fs::path folder = root_ / "mesh_src" / name;
            fs::create_directories(folder);
            assets_test::WriteText(folder / (name + ".mesh"), text);
            auto contents = torvex::BundleBuilder::FromFolder(folder, name);
            assets_test::WriteAll(root_ / "packaged" / (name + ".torvex3d"),
                                  torvex::BundleBuilder::Build(contents, std::nullopt));
            tree.assets.push_back(Rec(name));
        }
        // This comes last: by now both bundles are on disk and the tree holds a record for each.
        InitWith(tree);
    }
    // Gives null when the asset is not found, so a test that reads through the result should
    // assert it first.
    static Ref<Mesh> ImportedMesh(const std::string& name) {
        auto asset = vask::AssetManager::LoadAsset(name);
        return asset ? asset->GetAsset<Mesh>() : nullptr;
    }
    // Vertices stand in rows of 300, so index 63999 lies at (99, 213). There is one triangle
    // whatever the count, which keeps big meshes cheap to draw; its indices need at least three
    // vertices.
    static Ref<Mesh> Grid(int vertices) {
        auto m = Mesh::Create();
        std::vector<Vec3> v(static_cast<std::size_t>(vertices));
        std::vector<Vec2> uv(v.size());
        for (int i = 0; i < vertices; ++i) {
            v[i] = {static_cast<float>(i % 300), static_cast<float>(i / 300), 0};
            uv[i] = {1, 1};
        }
        m->SetVertices(v);
        m->SetUV(uv);
        m->SetTriangles(std::vector<int32_t>{0, 1, 2});
        return m;
    }
};

TEST_F(MeshLiteTest, AnImportedMeshIsHandedOverAsItStands) {
    auto star = ImportedMesh("star");
    ASSERT_TRUE(star);
    ASSERT_EQ(star->vertexCount(), 11);
    UIMeshLite* g = AddGraphic<UIMeshLite>("star");
    g->SetColor({1, 0, 0, 0.5f});
    Frame();
    EXPECT_TRUE(g->canvasRenderer()->positions().empty()) << "no mesh draws nothing";
    g->SetMesh(star);
    // The modifier moves corners of other graphics, as CornerOffsets shows. Here it is added to
    // prove that the mesh's vertices reach the renderer without passing through it.
    g->sceneObject()->AddComponent<UIMeshModifier>()->SetOffsetLeftTop({50, 0, 0});
    Frame();
    const auto& pos = g->canvasRenderer()->positions();
    ASSERT_EQ(pos.size(), 11u);
    // Comparing x is enough, since the offset of 50 lies along x alone.
    for (std::size_t i = 0; i < pos.size(); ++i) EXPECT_EQ(pos[i].x, star->vertices()[i].x) << "no modifier applies";
    // Ten triangles of three indices.
    EXPECT_EQ(g->canvasRenderer()->indices().size(), 30u);
    // The native size is the extent of the mesh bounds, not twice the radius. The star's lowest
    // tips lie at 60 * cos(144 degrees), about -48.5, so its height is about 108.5 and not 120.
    g->SetNativeSize();
    EXPECT_NEAR(g->rectTransform()->sizeDelta().y, star->bounds().Size().y, 1e-4);
    EXPECT_NEAR(g->rectTransform()->sizeDelta().x, star->bounds().Size().x, 1e-4);
}

TEST_F(MeshLiteTest, PackingRemapsTheCopyAndLeavesTheMesh) {
    // A square whose third uv is (1, 1).
    auto quad = ImportedMesh("quad");
    ASSERT_TRUE(quad);
    UIMeshLite* g = AddGraphic<UIMeshLite>("quad");
    g->SetMesh(quad);
    g->SetPackable(true);  // no texture yet: the packer answers no
    EXPECT_FALSE(g->packMesh());
    auto page = Pattern(64, 64);
    // The test gives the packer's answer itself, so the matrix is known. For the corner at (1, 1)
    // it yields 0.25 + 0.5 = 0.75 across and 0.5 + 0.5 = 1 up.
    g->OnPackTexture(page, Matrix2D::TS(0.25f, 0.5f, 0.5f, 0.5f));
    ASSERT_TRUE(g->packMesh());
    EXPECT_EQ(g->mainTexture().Get(), page.Get());
    EXPECT_NEAR(g->packMesh()->uv()[2].x, 0.75f, 1e-6);
    EXPECT_NEAR(g->packMesh()->uv()[2].y, 1.0f, 1e-6);
    // The imported mesh can be shared by several graphics, so a remap written into it would shift
    // the uv of the others as well.
    EXPECT_EQ(quad->uv()[2].x, 1.0f) << "the mesh keeps its own uv";
    EXPECT_EQ(g->packMesh()->triangles().size(), 6u);
    Frame();
    EXPECT_NEAR(g->canvasRenderer()->uv0()[2].x, 0.75f, 1e-6) << "the copy is drawn";
    // The same answer again changes nothing; none unpacks and keeps the matrix.
    const Ref<Mesh> copy = g->packMesh();
    // A null page means unpacked. The zero matrix that comes with it must not reach what is drawn:
    // the uv read after the frame is 1, not 0.
    g->OnPackTexture(nullptr, Matrix2D::zero());
    EXPECT_FALSE(g->packTexture());
    Frame();
    EXPECT_EQ(g->canvasRenderer()->uv0()[2].x, 1.0f) << "unpacked: the mesh itself";
    // The copy outlives the unpacking although the mesh itself is drawn, so a non-null packMesh()
    // does not mean that the graphic is packed; packTexture() tells that.
    EXPECT_EQ(g->packMesh().Get(), copy.Get());
}

TEST_F(MeshLiteTest, TheVertexLimitOfPacking) {
    struct Case {
        int vertices;
        bool packs;
    };
    // The two counts stand on either side of the limit: 64000 vertices still pack and one more
    // does not.
    for (const Case& c : {Case{64000, true}, Case{64001, false}}) {
        // The packer's state is static and would carry over from the round before, so each round
        // clears it before adding its graphic.
        PackTexture::ResetStatic();
        UIMeshLite* g = AddGraphic<UIMeshLite>("big");
        auto tex = Pattern(32, 32);
        g->SetMesh(Grid(c.vertices));
        g->SetTexture(tex);
        // Mesh and texture are already set, so clearing the log here leaves only what SetPackable
        // itself reports.
        ClearLog();
        g->SetPackable(true);
        // This must agree letter for letter with the message the widget logs, the vertex count in
        // brackets included.
        const std::string text = "the UIMeshLite.mesh has to manay vertexCount[" + std::to_string(c.vertices) +
                                 "] can not be packable";
        EXPECT_EQ(Logged(text), !c.packs) << c.vertices;
        EXPECT_EQ(static_cast<bool>(g->packMesh()), c.packs) << c.vertices;
        EXPECT_EQ(PackTexture::IsRegistered(g), c.packs) << c.vertices;
        EXPECT_EQ(g->mainTexture().Get() == tex.Get(), !c.packs) << "unpacked draws with its own texture";
        Frame();
        // The limit concerns packing alone: both meshes are drawn with all their vertices.
        EXPECT_EQ(g->canvasRenderer()->positions().size(), static_cast<std::size_t>(c.vertices));
        // The graphic is destroyed at once, so it is gone before the next round resets the packer.
        torvex::DestroyImmediate(g->sceneObject());
    }
}

TEST_F(MeshLiteTest, ATextureChangeRepacksTheCopy) {
    auto quad = ImportedMesh("quad");
    UIMeshLite* g = AddGraphic<UIMeshLite>("quad");
    g->SetMesh(quad);
    g->SetPackable(true);
    // A first texture takes the page's corner; the second another place.
    UIMeshLite* other = AddGraphic<UIMeshLite>("other");
    other->SetMesh(quad);
    other->SetPackable(true);
    // This texture goes in before g has any, so g's own texture cannot get the corner place.
    // Otherwise both of g's textures might start at the same corner.
    other->SetTexture(Pattern(32, 32, 1));
    g->SetTexture(Pattern(16, 16, 2));
    ASSERT_TRUE(g->packMesh());
    // The uv is copied by value, because the next SetTexture remaps the packed mesh.
    const Vec2 first = g->packMesh()->uv()[2];
    g->SetTexture(Pattern(24, 8, 3));
    ASSERT_TRUE(torvex::Alive(g->packTexture()));
    const Vec2 second = g->packMesh()->uv()[2];
    // One differing axis is enough, as two places on a page may share a row or a column.
    EXPECT_TRUE(first.x != second.x || first.y != second.y) << "remapped to the new texture's place";
    EXPECT_EQ(quad->uv()[2].x, 1.0f);
}

// The loader is left with an asset name but no texture. OnAssetChange then goes by names: the
// graphic's texture is cleared only if it bears the loader's asset name.
TEST_F(MeshLiteTest, TheLoadersTextureByItsAssetName) {
    UIMeshLite* g = AddGraphic<UIMeshLite>("m");
    auto loader = g->sceneObject()->AddComponent<vask::UIGraphicLoader>();
    // No asset of this name was recorded in SetUp, so the load yields no texture, yet the name
    // stays on the loader.
    loader->Load("tex_gone");
    ASSERT_EQ(loader->assetName(), "tex_gone");
    ASSERT_FALSE(loader->texture());
    auto other = Pattern(4, 4);
    other->SetName("other");
    g->SetTexture(other);
    g->OnAssetChange(*loader);
    EXPECT_EQ(g->texture().Get(), other.Get()) << "a texture of another name stays";
    auto own = Pattern(4, 4);
    own->SetName("tex_gone");
    g->SetTexture(own);
    g->OnAssetChange(*loader);
    EXPECT_FALSE(g->texture()) << "the loader's own texture is cleared";
}

TEST_F(MeshLiteTest, TheFormerFieldNamesStillReachTheFields) {
    UIMeshLite* g = AddGraphic<UIMeshLite>("m");
    auto quad = ImportedMesh("quad");
    auto tex = Pattern(4, 4);
    // Not fields the widget applies itself: the asset linking falls back to the field by name.
    Ref<torvex::Object> from = vask::AssetLink::FORCE_APPLY_FROM();
    vask::AssetLink::ApplyAsset(g, "m_Mesh", from, Ref<torvex::Object>(quad));
    EXPECT_EQ(g->mesh().Get(), quad.Get());
    // The marker is set afresh for each call. An apply can leave the new value in from, as the
    // next test checks for OnApplyAsset, and the second call would then no longer be a forced one.
    from = vask::AssetLink::FORCE_APPLY_FROM();
    vask::AssetLink::ApplyAsset(g, "m_Tex", from, Ref<torvex::Object>(tex));
    EXPECT_EQ(g->texture().Get(), tex.Get());
}

// The asset linking's fields of the new widgets: their own field and "m_Material", each written
// only over the expected old value; any other field is not theirs.
TEST_F(MeshLiteTest, AssetFieldsWriteOnlyOverTheExpectedValue) {
    auto t1 = Pattern(4, 4), t2 = Pattern(4, 4, 1);
    auto a1 = torvex::New<vask::UIAtlas>(), a2 = torvex::New<vask::UIAtlas>();
    auto mat = torvex::Material::Create(torvex::Shader::Find(PackTexture::NORMAL_SHADER));
    auto* sprite = AddGraphic<vask::UIMultiSprite>("s");
    auto* tex = AddGraphic<vask::UIMultiTexture>("t");
    auto* mesh = AddGraphic<UIMeshLite>("m");
    sprite->SetAtlas(a1);
    tex->SetTexture(t1);
    mesh->SetTexture(t1);
    // One loop serves three unrelated widget types: apply is the interface under test, and read
    // fetches the field's present value as a plain Object pointer. The old values are those set
    // just above.
    struct Case {
        const char* what;
        vask::IAssetApply* apply;
        std::string field;
        Ref<torvex::Object> old, next;
        std::function<torvex::Object*()> read;
    };
    const Case cases[] = {
        {"UIMultiSprite", sprite, "mAtlas", Ref<torvex::Object>(a1), Ref<torvex::Object>(a2),
         [&] { return static_cast<torvex::Object*>(sprite->atlas().Get()); }},
        {"UIMultiTexture", tex, "mTex", Ref<torvex::Object>(t1), Ref<torvex::Object>(t2),
         [&] { return static_cast<torvex::Object*>(tex->texture().Get()); }},
        {"UIMeshLite", mesh, "mTex", Ref<torvex::Object>(t1), Ref<torvex::Object>(t2),
         [&] { return static_cast<torvex::Object*>(mesh->texture().Get()); }},
    };
    for (const Case& c : cases) {
        // The result of the cast is used unchecked, so every widget listed here has to implement
        // IAssetApplySpecify besides IAssetApply.
        EXPECT_EQ(dynamic_cast<vask::IAssetApplySpecify*>(c.apply)->assetFieldName(), c.field) << c.what;
        Ref<torvex::Object> stale(mat);
        // True says that the field belongs to the widget, not that anything was written: the stale
        // old value is turned down and the answer is still true.
        EXPECT_TRUE(c.apply->OnApplyAsset(c.field, stale, c.next)) << c.what;
        EXPECT_EQ(c.read(), c.old.Get()) << c.what << ": a stale old value writes nothing";
        // A copy is passed because the call overwrites from, while c.old has to stay as the
        // expected value.
        Ref<torvex::Object> from = c.old;
        EXPECT_TRUE(c.apply->OnApplyAsset(c.field, from, c.next)) << c.what;
        EXPECT_EQ(c.read(), c.next.Get()) << c.what;
        EXPECT_EQ(from.Get(), c.next.Get()) << c.what << ": from reports the new value";
        // The force marker replaces the old-value check, so the field is written whatever it
        // holds. A material is neither an atlas nor a texture, hence the field ends up null.
        Ref<torvex::Object> force = vask::AssetLink::FORCE_APPLY_FROM();
        EXPECT_TRUE(c.apply->OnApplyAsset(c.field, force, Ref<torvex::Object>(mat))) << c.what;
        EXPECT_EQ(c.read(), nullptr) << c.what << ": an object of another kind sets none";
        // No material has been set on the widget so far, so null is the old value that matches.
        Ref<torvex::Object> none;
        EXPECT_TRUE(c.apply->OnApplyAsset("m_Material", none, Ref<torvex::Object>(mat))) << c.what;
        EXPECT_EQ(dynamic_cast<torvex::Graphic*>(c.apply)->material().Get(), mat.Get()) << c.what;
        Ref<torvex::Object> any;
        // False is kept for a field the widget does not own, which sets it apart from the true of
        // a refused write.
        EXPECT_FALSE(c.apply->OnApplyAsset("m_Other", any, Ref<torvex::Object>(mat))) << c.what;
    }
}

// The loader's whole-mesh form scales the alpha as the builder form does, only while it fades.
TEST_F(MeshLiteTest, TheLoadersWholeMeshFormFadesTheMeshAlpha) {
    auto* raw = AddGraphic<torvex::Image>("img");
    auto loader = raw->sceneObject()->AddComponent<vask::UIGraphicLoader>();
    auto quad = ImportedMesh("quad");
    // ModifyMesh writes into the mesh it is given, so the test builds one of its own from the
    // quad's data and leaves the imported mesh alone.
    auto mesh = Mesh::Create();
    mesh->SetVertices(quad->vertices());
    mesh->SetUV(quad->uv());
    mesh->SetTriangles(quad->triangles());
    mesh->SetColors(std::vector<Rgba8>(4, Rgba8(255, 255, 255, 200)));
    loader->ModifyMesh(*mesh);
    EXPECT_EQ(mesh->colors()[0].a, 200) << "disabled: no fade";
    // The flag is set before the load, since the load is what starts the fade and enables the
    // loader.
    loader->smoothly = true;
    loader->Load("tex_gone");  // the image shows a texture (white): a fade out from 1
    ASSERT_TRUE(loader->enabled());
    player_->Frame(0.1f);
    const float f = loader->fadeValue();
    EXPECT_NEAR(f, 0.5f, 1e-4) << "1 - 5 x 0.1";
    loader->ModifyMesh(*mesh);
    // The product is cut to a whole number, not rounded. At a fade of 0.5 an alpha of 200 becomes
    // 100; the measured fade is used because it may differ slightly from 0.5.
    EXPECT_EQ(mesh->colors()[0].a, static_cast<int>(200 * std::max(f, 0.0f))) << "fade " << f;
    EXPECT_EQ(mesh->triangles().size(), 6u);
    EXPECT_EQ(mesh->uv()[2].x, 1.0f);
}

TEST_F(MeshLiteTest, CornerOffsets) {
    auto tex = Pattern(32, 32);
    torvex::Image* img = AddGraphic<torvex::Image>("img", {40, 20});
    img->SetSprite(MakeSprite("s", tex));
    Frame();
    // The positions are copied here, as later frames rebuild them; moved below is a reference and
    // shows the renderer's present state.
    const auto plain = img->canvasRenderer()->positions();
    auto* mod = img->sceneObject()->AddComponent<UIMeshModifier>().Get();
    EXPECT_EQ(mod->g.Get(), img);
    Frame();
    EXPECT_EQ(img->canvasRenderer()->positions(), plain) << "zero offsets change nothing";
    mod->SetOffsetLeftTop({-10, 0, 0});
    Frame();
    const auto& moved = img->canvasRenderer()->positions();
    // Vertices run bottom-left, top-left, top-right, bottom-right, so index 1 takes the top-left
    // offset and index 0 stays put.
    EXPECT_EQ(moved[1].x, plain[1].x - 10) << "the top-left corner moves left";
    EXPECT_EQ(moved[0].x, plain[0].x);
    mod->SetEnabled(false);
    Frame();
    EXPECT_EQ(img->canvasRenderer()->positions()[1].x, plain[1].x - 10) << "applied whether enabled or not";

    // A sliced image: 0 bottom-left, 1 top-left, 2 top-right, every other the bottom-right offset.
    torvex::Image* sliced = AddGraphic<torvex::Image>("sliced", {60, 60});
    // The border of 8 on each side cuts the image into patches, which gives more than four
    // vertices and so some that are no outer corner.
    sliced->SetSprite(torvex::Sprite::Create(tex, Rect(0, 0, 32, 32), {0.5f, 0.5f}, 100.0f, {8, 8, 8, 8}));
    sliced->SetType(torvex::Image::Type::Sliced);
    Frame();
    const auto before = sliced->canvasRenderer()->positions();
    ASSERT_GT(before.size(), 4u);
    auto* m2 = sliced->sceneObject()->AddComponent<UIMeshModifier>().Get();
    // Four different amounts make the shift of a vertex tell which offset it received.
    m2->SetOffsetLeftButtom({1, 0, 0});
    m2->SetOffsetLeftTop({2, 0, 0});
    m2->SetOffsetRightTop({3, 0, 0});
    m2->SetOffsetRightButtom({4, 0, 0});
    Frame();
    const auto& after = sliced->canvasRenderer()->positions();
    ASSERT_EQ(after.size(), before.size());
    // Offsets go by vertex index, not by place: indices 0, 1 and 2 shift by 1, 2 and 3, and index
    // 3 as well as index 8 shifts by 4.
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].x - before[i].x, i < 3 ? static_cast<float>(i + 1) : 4.0f) << "vertex " << i;
}

TEST_F(MeshLiteTest, APictureOfAStarWithASkewedPanel) {
    auto star = ImportedMesh("star");
    ASSERT_TRUE(star);
    UIMeshLite* g = AddGraphic<UIMeshLite>("star");
    // The square starts at 100 and is 120 wide, so its middle, the star's centre vertex, falls on
    // pixel (160, 160), which is sampled below.
    Place(g, 100, 100, 120, 120);
    g->SetMesh(star);
    g->SetTexture(Pattern(32, 32, 4));
    torvex::Image* panel = AddGraphic<torvex::Image>("panel");
    Place(panel, 320, 100, 160, 100);
    panel->SetSprite(MakeSprite("p", Pattern(16, 16, 9)));
    panel->sceneObject()->AddComponent<UIMeshModifier>()->SetOffsetLeftTop({30, 0, 0});
    Frame();
    const auto shot = torvex::CanvasRasterizer::RenderScreen();
    EXPECT_EQ(shot.At(160, 160).a, 255) << "the star covers its centre";
    // The picture is written for looking at and is compared with nothing; the sampled pixel is the
    // only check on the image.
    torvex::ScreenCapture::WritePng(shot, PicturePath("mesh-star-and-skewed-panel.png"));
}

}  // namespace
}  // namespace widgets_test
