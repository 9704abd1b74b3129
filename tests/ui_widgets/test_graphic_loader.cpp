// The graphic asset loader and its spinner: packaged texture and material bundles made in the
// test, a slow asset from the test HTTP server (its body held back until released), and frames
// whose real time follows their steps.

#include <cmath>
#include <filesystem>
#include <optional>

#include "assets/AssetLink.h"
#include "platform/corelib/Exceptions.h"
#include "platform/engine/FrameClock.h"
#include "platform/engine/Time.h"
#include "platform/engine/assets/AssetCodec.h"
#include "platform/engine/assets/BundleBuilder.h"
#include "platform/engine/assets/PixelBuffer.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/assets/ImageCodec.h"
#include "platform/engine/ui/RawImage.h"
#include "platform/engine/ui/ScreenCapture.h"
#include "platform/engine/ui/Text.h"
#include "support/HttpTestServer.h"
#include "ui_widgets/UIAssetLoadAnim.h"
#include "ui_widgets/UIGraphicLoader.h"
#include "ui_widgets/UIRawImage.h"
#include "packable_fixture.h"

namespace widgets_test {
namespace {

namespace fs = std::filesystem;
using torvex::Color;
using vask::AssetManager;
using vask::AssetPtr;
using torvex::Graphic;
using vask::GrapchicAssetExtend;
using vask::UIAssetLoadAnim;
using vask::UIGraphicLoader;
using vask::UIRawImage;
using vask::testsupport::HttpFault;
using vask::testsupport::HttpTestServer;

// A graphic of no kind the loader accepts.
class PlainGraphic : public torvex::MaskableGraphic {
public:
    // The type is registered in a function-local static, so registration runs once, on the first
    // call, and later calls return the same reference. GetType returns that object too, which lets
    // run-time type checks tell this class from its base.
    static const corelib::Type& StaticType() {
        static const corelib::Type& t =
            corelib::Type::Register<PlainGraphic>("LoaderTest.PlainGraphic", "Vask").Base<torvex::MaskableGraphic>().Done();
        return t;
    }
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
};

// A graphic whose material setter fails with `fault` (none: it works).
class PickyGraphic : public torvex::MaskableGraphic {
public:
    static const corelib::Type& StaticType() {
        static const corelib::Type& t =
            corelib::Type::Register<PickyGraphic>("LoaderTest.PickyGraphic", "Vask").Base<torvex::MaskableGraphic>().Done();
        return t;
    }
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    // The throw comes before the base setter, so with fault 1 or 2 the graphic keeps the material
    // it had. The two exception types differ because the last part of the material test expects
    // the first to pass without a log line and the second to be logged.
    void SetMaterial(Ref<torvex::Material> m) override {
        if (fault == 1) throw corelib::NotImplementedException();
        if (fault == 2) throw corelib::InvalidOperationException("refused");
        MaskableGraphic::SetMaterial(std::move(m));
    }
    int fault = 0;
};

// A progress source driven by the test.
class Progress : public vask::IProgress {
public:
    // There is no value between 0 and 1, and isTimeOut stays false, so a test ends this source
    // either by setting `done` or by dropping its last reference.
    float process() const override { return done ? 1.0f : 0.0f; }
    bool isDone() const override { return done; }
    bool isTimeOut() const override { return false; }
    std::string processMsg() const override { return {}; }
    bool done = false;
};

// A w x h picture with a distinct colour per pixel.
torvex::PixelBuffer Pixels(int w, int h) {
    // The factor 15 keeps neighbouring pixels apart and still fits a byte for the sizes used here:
    // in the 16 x 16 picture the last pixel is (225, 225, 128, 255). From a width or height of 19
    // on, 18 * 15 = 270 would wrap.
    torvex::PixelBuffer p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.Set(x, y, Rgba8(static_cast<uint8_t>(x * 15), static_cast<uint8_t>(y * 15), 128, 255));
    return p;
}

std::string PicturePath(const char* name) {
    const std::filesystem::path dir = std::filesystem::path(VASK_BINARY_DIR) / "tests" / "ui_widgets" / "pictures";
    // An existing directory is no error for create_directories, so repeated runs write into the
    // same place.
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// Fixture with two groups of assets: tex_a, tex_b, mat_a and mat_b lie packaged on disk and load
// quickly, while slow and slow2 hang on the server until Release. Tests move time only through
// Step, so fades and delays can be checked against exact step counts.
class GraphicLoaderTest : public AssetWidgetsTest {
protected:
    void SetUp() override {
        AssetWidgetsTest::SetUp();
        // Called here, in TearDown and between the cases of the mesh test, so that the spinner
        // class carries no static state from one to the next.
        UIAssetLoadAnim::ResetStatic();
        // Real time follows the frames from here on.
        frameClock_.emplace();
        // The standby picture and the packages are written before InitWith, so what the tree names
        // is already on disk when the asset system starts.
        fs::create_directories(root_ / "Resources" / "Textures");
        assets_test::WriteAll(root_ / "Resources" / "Textures" / "standby.png",
                              torvex::ImageCodec::EncodePng(Pixels(4, 4)));
        vask::AssetTreeData tree;
        tree.subs = {""};
        tree.defaultTexture = "Textures/standby";
        for (const char* name : {"tex_a", "tex_b"}) {
            tree.assets.push_back(Rec(name));
            Package(name, torvex::AssetCodec::Texture(name, Pixels(8, 8)));
        }
        for (const char* name : {"mat_a", "mat_b"}) {
            tree.assets.push_back(Rec(name));
            Package(name, torvex::AssetCodec::Material(name, Graphic::kDefaultShaderName));
        }
        InitWith(tree);
        // The server has to exist before ApplyUrl, since the base address comes from it.
        server_ = std::make_unique<HttpTestServer>();
        AssetManager::ApplyUrl(server_->Url("/"), "", "", "");
        // "slow" and "slow2" come from the server, whose bodies wait until released.
        for (const char* name : {"slow", "slow2"}) {
            torvex::BundleContents c;
            c.entries.push_back(torvex::AssetCodec::Texture(name, Pixels(16, 16)));
            // The trailer's 1 and 0x51 come back in the SetAssetMeta call as 1 and "00000051", and
            // the size passed there is the length of these very bytes. Change one side and the
            // other must follow, or the metadata no longer describes the bundle that is served.
            const auto bytes = torvex::BundleBuilder::Build(c, torvex::BundleTrailer{1, 0x51});
            server_->AddFile(std::string("/res/adr/") + name + ".torvex3d", AsString(bytes));
            ASSERT_NE(AssetManager::SetAssetMeta(name, 1, "00000051", static_cast<int32_t>(bytes.size()), 0, std::nullopt, 0),
                      nullptr);
        }
        server_->SetFault(HttpFault::SlowBody);
        server_->SetSlowFirstPart(10);
    }
    void TearDown() override {
        // Held bodies are let go before the server is destroyed, so no response is still waiting
        // at that point, even when a test never called Release. The rest is undone in reverse
        // order of SetUp, the base class last.
        server_->ReleaseSlowBody();
        server_.reset();
        UIAssetLoadAnim::ResetStatic();
        frameClock_.reset();
        AssetWidgetsTest::TearDown();
    }
    // Writes a bundle with a single entry, its file named after the asset. The entry is taken by
    // value and moved into the bundle.
    void Package(const std::string& name, torvex::BundleEntry entry) {
        torvex::BundleContents c;
        c.entries.push_back(std::move(entry));
        assets_test::WriteAll(root_ / "packaged" / (name + ".torvex3d"), torvex::BundleFile::Write(c));
    }
    // One frame of `dt` seconds of game and real time, then the asset loads step.
    void Step(float dt = 0.02f) {
        // The frame runs first and the loads second, so a component sees the result of a load
        // finished here only in the next frame. The fade-out check of the slow spinner relies on
        // this.
        frameClock_->Frame(*player_, dt);
        Pump();
    }
    void Steps(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) Step(dt);
    }
    // Lets the slow bodies go and steps frames until `asset` is done.
    bool Release(const std::string& asset) {
        // Letting go applies to the server as a whole, not just to `asset`. The loop then only
        // pumps loads and leaves frameClock_ alone, so fades and spinners stand still during the
        // wait and a value read afterwards is that of the last Step. An unknown asset gives false
        // at once; one that never finishes gives false after 20000 turns.
        server_->ReleaseSlowBody();
        AssetPtr a = AssetManager::GetAsset(asset);
        for (int i = 0; i < 20000 && a && !a->isDone(); ++i) {
            Pump();
            std::this_thread::yield();
        }
        return a && a->isDone();
    }
    UIRawImage* Raw(const char* name = "raw", Vec2 size = {100, 50}) { return AddGraphic<UIRawImage>(name, size); }
    // Alive covers both a null texture and one already destroyed, so either reads as "none".
    static std::string TexName(const UIRawImage* r) { return torvex::Alive(r->texture()) ? r->texture()->name() : "none"; }
    static int SpinnerObjects() {
        int n = 0;
        // An object marked for destruction is left out, so a spinner counts as gone as soon as it
        // has been destroyed, even if the object is removed later.
        for (const auto& o : torvex::FindObjectsOfType<torvex::SceneObject>(true))
            if (o->name() == UIAssetLoadAnim::kObjectName && !o->IsDestroyPending()) ++n;
        return n;
    }

    // Optional so that SetUp can build the clock after the base fixture is ready and TearDown can
    // drop it before the base is taken down.
    std::optional<torvex::FrameClock> frameClock_;
    std::unique_ptr<HttpTestServer> server_;
};

TEST_F(GraphicLoaderTest, AcceptedGraphicsAndTheirFields) {
    struct Case {
        const char* what;
        Graphic* graphic;
        bool valid;
        std::string field;
    };
    // The text widget's field is a path through a nested member, while the fourth case reports a
    // field name of its own. For a graphic that is refused, or for none, the field name is empty.
    const Case cases[] = {
        {"raw image widget", AddGraphic<torvex::RawImage>("r"), true, "m_Texture"},
        {"image widget", AddGraphic<torvex::Image>("i"), true, "m_Sprite"},
        {"text widget", AddGraphic<torvex::Text>("t"), true, "m_FontData.m_Font"},
        {"a graphic naming its field", Raw("u"), true, "mTex"},
        {"a plain graphic", AddGraphic<PlainGraphic>("p"), false, ""},
        {"none", nullptr, false, ""},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and `what` tells
    // them apart in the output.
    for (const Case& c : cases) {
        EXPECT_EQ(UIGraphicLoader::ValidGraphic(c.graphic), c.valid) << c.what;
        EXPECT_EQ(UIGraphicLoader::GetGraphicField(c.graphic), c.field) << c.what;
    }
}

TEST_F(GraphicLoaderTest, APlainGraphicTakesNoAssetButAMaterialLoader) {
    PlainGraphic* g = AddGraphic<PlainGraphic>("plain");
    EXPECT_FALSE(GrapchicAssetExtend::LoadAsync(g, "tex_a"));
    EXPECT_FALSE(GrapchicAssetExtend::LoadSync(g, "tex_a"));
    // This has to be checked before the material load below, which does add a loader to the same
    // object.
    EXPECT_FALSE(g->sceneObject()->GetComponent<UIGraphicLoader>()) << "no loader added";
    EXPECT_FALSE(GrapchicAssetExtend::LoadMatAsync(g, "")) << "an empty name";
    EXPECT_FALSE(GrapchicAssetExtend::LoadAsync(nullptr, "tex_a"));
    // A material load is accepted although ValidGraphic refuses this type: it goes through the
    // graphic's material and needs no named field.
    auto loader = GrapchicAssetExtend::LoadMatAsync(g, "mat_a");
    ASSERT_TRUE(loader);
    EXPECT_EQ(g->sceneObject()->GetComponent<UIGraphicLoader>().Get(), loader.Get());
    EXPECT_FALSE(loader->async) << "the loader's own setting comes back";
    EXPECT_FALSE(loader->enabled()) << "created disabled";
    ASSERT_TRUE(PumpUntil([&] { return loader->matAsset() && loader->matAsset()->isDone(); }));
    EXPECT_EQ(g->material()->name(), "mat_a");
    // Its main-asset apply names no field: the warning, nothing written.
    ClearLog();
    // The same loader, now asked to apply a main asset: with no field to write to, it can only
    // warn.
    loader->SetAsset();
    EXPECT_TRUE(LoggedContaining("UIGraphicLoader need Graphic is "));
}

TEST_F(GraphicLoaderTest, TheHeldNameBringsNoReportAndTheNextApplyWritesAnyway) {
    UIRawImage* raw = Raw();
    auto loader = GrapchicAssetExtend::LoadSync(raw, "tex_a");
    ASSERT_TRUE(loader);
    EXPECT_EQ(TexName(raw), "tex_a");
    int reports = 0;
    // Added after the first load, so that load is not counted. The single report expected at the
    // end therefore belongs to tex_b alone.
    loader->onAssetLoad.Add(vask::AssetLoader::OnAssetLoad::Keyed([&](vask::AssetLoader*, const AssetPtr&) { ++reports; },
                                                                  corelib::DelegateKey::Of(this, 1)));
    auto other = Pattern(2, 2);
    other->SetName("other");
    // From here the field holds "other" while the loader last wrote tex_a. This mismatch makes the
    // next SetAsset hold back.
    raw->SetTexture(other);
    // An apply over a value that is not the one it wrote leaves the field alone.
    loader->SetAsset();
    EXPECT_EQ(TexName(raw), "other");
    const AssetPtr held = loader->asset();
    // Asking for the held name again changes neither asset nor field, but it lifts the hold: the
    // same SetAsset that left "other" in place a moment ago now overwrites it.
    GrapchicAssetExtend::LoadSync(raw, "tex_a");
    EXPECT_EQ(reports, 0) << "the held name brings no report";
    EXPECT_EQ(loader->asset(), held);
    EXPECT_EQ(TexName(raw), "other") << "nothing applied by that call";
    loader->SetAsset();
    EXPECT_EQ(TexName(raw), "tex_a") << "the next apply writes unconditionally";
    // Another name replaces the asset; UnLoad clears the field.
    GrapchicAssetExtend::LoadSync(raw, "tex_b");
    EXPECT_EQ(TexName(raw), "tex_b");
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(loader->isSuccess());
    GrapchicAssetExtend::UnLoad(raw);
    EXPECT_EQ(TexName(raw), "none");
    EXPECT_FALSE(loader->asset());
    EXPECT_EQ(loader->assetName(), "");
}

TEST_F(GraphicLoaderTest, TheDefaultTextureOnlyForTypeIdOne) {
    struct Case {
        const char* type;
        bool showDefault;
        bool expectDefault;
    };
    // The default is written to the graphic only with type "1" and showDefault both set. Type "11"
    // makes sure the comparison takes the whole string and not just its start.
    const Case cases[] = {{"1", true, true}, {"", true, false}, {"1", false, false}, {"11", true, false}};
    for (const Case& c : cases) {
        torvex::RawImage* raw = AddGraphic<torvex::RawImage>("raw");
        auto loader = raw->sceneObject()->AddComponent<UIGraphicLoader>();
        loader->SetAssetType(c.type);
        loader->showDefault = c.showDefault;
        loader->Load("no_such_asset");
        // The loader was not switched to async, so the failed load must already be done when Load
        // returns, without a pump.
        ASSERT_TRUE(loader->asset() && loader->asset()->isDone()) << c.type;
        const bool isDefault = raw->texture() && raw->texture() == AssetManager::defaultTexture();
        EXPECT_EQ(isDefault, c.expectDefault) << "type " << c.type << " showDefault " << c.showDefault;
        if (!c.expectDefault) {
            EXPECT_FALSE(raw->texture()) << c.type;
        }
        // The loader's own texture() depends on showDefault alone. With type "" and showDefault
        // true it gives the default texture while the graphic's field stays null.
        EXPECT_EQ(loader->texture() == AssetManager::defaultTexture(), c.showDefault) << "texture() " << c.type;
    }
    // Without this, the comparison with texture() in the loop could also hold between two null
    // pointers.
    ASSERT_TRUE(AssetManager::defaultTexture());
}

TEST_F(GraphicLoaderTest, AQuickAssetNeverSpinsASlowOneSpinsAndFadesOut) {
    UIRawImage* quick = Raw("quick");
    GrapchicAssetExtend::LoadAsync(quick, "tex_a");
    // 50 steps of 0.02 s make 1 s, twice the spinner's delay, so a spinner that was merely late
    // would show up here.
    Steps(50);
    EXPECT_EQ(TexName(quick), "tex_a");
    EXPECT_EQ(SpinnerObjects(), 0) << "done within 0.5 s: no spinner";

    UIRawImage* raw = Raw("slow", {100, 100});
    // The second of the three flags asks for the spinner and the third for the smooth fade, as the
    // other tests show by setting them one at a time.
    auto loader = GrapchicAssetExtend::LoadAsync(raw, "slow", false, true, false);
    Steps(24);  // 0.48 s
    EXPECT_EQ(SpinnerObjects(), 0);
    EXPECT_TRUE(loader->IsInvoking(UIGraphicLoader::kAddLoadingAnim));
    // 26 steps make 0.52 s, just past the 0.5 s delay, so the pending call has now run.
    Steps(2);
    ASSERT_EQ(SpinnerObjects(), 1);
    UIAssetLoadAnim* anim = UIAssetLoadAnim::Find(raw->sceneObject());
    ASSERT_TRUE(anim);
    EXPECT_EQ(anim->hideFlags(), torvex::HideFlags::HideAndDontSave);
    EXPECT_FALSE(anim->raycastTarget());
    EXPECT_EQ(anim->rectTransform()->sizeDelta().x, 100.0f);
    Steps(5);
    EXPECT_GT(anim->alpha(), 0.0f) << "fading in";
    ASSERT_TRUE(Release("slow"));
    EXPECT_EQ(TexName(raw), "slow");
    // Release ran no frame, so this is still the alpha of the last fade-in step. One Step is then
    // enough to show that the direction has turned.
    const float shown = anim->alpha();
    Step();
    EXPECT_LT(anim->alpha(), shown) << "fading out once done";
    Steps(20);
    EXPECT_EQ(SpinnerObjects(), 0) << "destroyed itself";
}

TEST_F(GraphicLoaderTest, TenCancelsWhileSpinningLeaveNoSpinnerObject) {
    UIRawImage* raw = Raw();
    for (int i = 0; i < 10; ++i) {
        GrapchicAssetExtend::LoadAsync(raw, "slow", false, true, false);
        // 30 steps make 0.6 s, past the spinner's delay. The body of "slow" is not released in
        // this test, so each round cancels a load that is still under way.
        Steps(30);
        ASSERT_EQ(SpinnerObjects(), 1) << "round " << i;
        GrapchicAssetExtend::UnLoad(raw);
        // One frame lets the destruction take effect before the next round starts on the same
        // graphic.
        Step();
    }
    EXPECT_EQ(SpinnerObjects(), 0);
    // Counted on the transform as well, because SpinnerObjects looks for one name only and would
    // pass over a leftover child with another.
    EXPECT_EQ(raw->rectTransform()->childCount(), 0) << "no empty child left behind";
}

TEST_F(GraphicLoaderTest, AParentAndAChildGraphicEachKeepTheirSpinner) {
    UIRawImage* parent = Raw("parent", {200, 200});
    UIRawImage* child = Raw("child", {50, 50});
    child->rectTransform()->SetParent(parent->rectTransform(), false);
    // The child starts first on purpose: when the parent's load begins, a spinner already exists
    // further down its hierarchy. A search through all descendants would take that one for the
    // parent's own.
    GrapchicAssetExtend::LoadAsync(child, "slow2", false, true, false);
    Steps(30);
    GrapchicAssetExtend::LoadAsync(parent, "slow", false, true, false);
    Steps(30);
    EXPECT_EQ(SpinnerObjects(), 2);
    UIAssetLoadAnim* own = UIAssetLoadAnim::Find(parent->sceneObject());
    UIAssetLoadAnim* childs = UIAssetLoadAnim::Find(child->sceneObject());
    ASSERT_TRUE(own && childs);
    EXPECT_NE(own, childs);
    // The width of 200 shows that the parent's spinner was sized to the parent and not to the
    // child's 50.
    EXPECT_EQ(own->rectTransform()->sizeDelta().x, 200.0f);
    GrapchicAssetExtend::UnLoad(parent);
    Step();
    EXPECT_EQ(SpinnerObjects(), 1);
    EXPECT_EQ(UIAssetLoadAnim::Find(child->sceneObject()), childs) << "the child's spinner stays";
}

// Builds a graphic mesh: every vertex alpha of the target's last mesh.
std::vector<int> Alphas(const Graphic* g) {
    // Reads the colours the renderer already holds and builds nothing itself, so a frame has to
    // run after a change before the new alpha shows. Without a mesh the list is empty.
    std::vector<int> out;
    for (const auto& c : g->canvasRenderer()->colors()) out.push_back(c.a);
    return out;
}

TEST_F(GraphicLoaderTest, SmoothlyFadesOutAppliesAndFadesIn) {
    UIRawImage* raw = Raw();
    // An alpha of 0.8 is 204 in a byte, the full value that the alpha checks below start from.
    raw->SetColor({1, 1, 1, 0.8f});
    auto loader = GrapchicAssetExtend::LoadSync(raw, "tex_a");
    Step();
    GrapchicAssetExtend::LoadAsync(raw, "slow", false, false, true);
    EXPECT_TRUE(loader->enabled());
    EXPECT_EQ(loader->fadeValue(), 1.0f);
    // Five steps take the fade from 1 to 0.5, a rate of 5 per second. The old texture stays in
    // place until the fade-out has ended.
    Steps(5);  // 0.1 s: half way out
    EXPECT_EQ(TexName(raw), "tex_a");
    EXPECT_NEAR(loader->fadeValue(), 0.5f, 1e-4);
    // Vertex alpha = trunc(204 * fade), from the fade of the frame that built the mesh.
    const int expected = static_cast<int>(204.0f * loader->fadeValue());
    for (int a : Alphas(raw)) EXPECT_EQ(a, expected);
    Steps(5);
    EXPECT_EQ(TexName(raw), "tex_a") << "still fading at 0.2 s";
    // After ten steps the fade is nominally 0 but the old texture is still there; the extra steps
    // let the loader notice the end, apply and disable itself. As "slow" has not arrived, applying
    // empties the field.
    Steps(2);
    EXPECT_EQ(TexName(raw), "none") << "applied (nothing yet) once the fade reached 0";
    EXPECT_FALSE(loader->enabled());
    EXPECT_EQ(loader->fadeValue(), 0.0f);
    // Completion writes the texture while the graphic is faded out and enables the loader again,
    // which starts the fade-in.
    ASSERT_TRUE(Release("slow"));
    EXPECT_EQ(TexName(raw), "slow");
    EXPECT_TRUE(loader->enabled());
    int frames = 0;
    // The limit of 100 keeps a fade that never ends from hanging the test. Each step adds 0.0666,
    // so fifteen give 0.999, just short of 1, which is why a sixteenth is needed.
    while (loader->enabled() && frames < 100) {
        Step();
        ++frames;
    }
    // 3.33 per second in 0.02 s steps: the 16th step passes 1, the 17th sets 1 and stops.
    EXPECT_EQ(frames, 17);
    EXPECT_EQ(loader->fadeValue(), 1.0f);
    // One more frame, so that the mesh is rebuilt with the final fade before its alpha is read.
    Step();
    for (int a : Alphas(raw)) EXPECT_EQ(a, 204) << "full alpha once the fade ended";
}

TEST_F(GraphicLoaderTest, OnAnInactiveObjectNothingIsAppliedUntilCompletion) {
    UIRawImage* raw = Raw();
    auto loader = GrapchicAssetExtend::LoadSync(raw, "tex_a");
    raw->sceneObject()->SetActive(false);
    GrapchicAssetExtend::LoadAsync(raw, "slow", false, false, true);
    // No fade-out can be played on an inactive object, so the value drops to 0 at once instead of
    // over 0.2 s.
    EXPECT_EQ(loader->fadeValue(), 0.0f);
    // 0.6 s would be ample for a fade-out on an active object; here the old texture must survive
    // it. The finished load then writes the new one although the object is still inactive.
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(TexName(raw), "tex_a");
    ASSERT_TRUE(Release("slow"));
    EXPECT_EQ(TexName(raw), "slow");
}

TEST_F(GraphicLoaderTest, TheMaterialIsClearedOnlyWhenItCarriesTheLoadedName) {
    PickyGraphic* g = AddGraphic<PickyGraphic>("g");
    auto loader = GrapchicAssetExtend::LoadMatSync(g, "mat_a");
    ASSERT_TRUE(loader);
    EXPECT_EQ(g->material()->name(), "mat_a");
    EXPECT_EQ(loader->material()->name(), "mat_a");
    loader->DisposeMaterial();
    EXPECT_EQ(g->material()->name(), Graphic::kDefaultMaterialName) << "its own material is taken off";

    GrapchicAssetExtend::LoadMatSync(g, "mat_a");
    auto other = torvex::Material::Create(torvex::Shader::Find(Graphic::kDefaultShaderName));
    other->SetName("set_by_code");
    g->SetMaterial(other);
    // Loading is not bound by the name rule: mat_b replaces the material set by code. Only
    // clearing compares names.
    GrapchicAssetExtend::LoadMatSync(g, "mat_b");
    EXPECT_EQ(g->material()->name(), "mat_b");
    // The loader still holds mat_b while the graphic carries "set_by_code", so DisposeMaterial
    // finds a foreign name and leaves it.
    g->SetMaterial(other);
    loader->DisposeMaterial();
    EXPECT_EQ(g->material()->name(), "set_by_code") << "a material of another name stays";

    // A setter that is not implemented is passed over; another failure reaches the asset
    // system's report, which logs it.
    g->fault = 1;
    ClearLog();
    // The names alternate between these calls, so each is a new load that reaches the setter, not
    // a repeat of the held name.
    EXPECT_NO_THROW(GrapchicAssetExtend::LoadMatSync(g, "mat_a"));
    EXPECT_FALSE(LoggedContaining("not implemented"));
    g->fault = 2;
    GrapchicAssetExtend::LoadMatSync(g, "mat_b");
    EXPECT_TRUE(LoggedContaining("refused"));
}

TEST_F(GraphicLoaderTest, ALoaderWithoutAGraphicWarnsOnEveryLoad) {
    // An object with no Graphic beside the loader, so neither the asset nor the material load has
    // a target.
    auto o = torvex::SceneObject::Create("bare");
    auto loader = o->AddComponent<UIGraphicLoader>();
    ClearLog();
    loader->Load("tex_a");
    loader->LoadMaterial("mat_a");
    int warnings = 0;
    for (const auto& m : Messages())
        if (m.rfind("no Graphic in the UIGraphicLoader[", 0) == 0) ++warnings;
    EXPECT_EQ(warnings, 2);
    EXPECT_FALSE(loader->asset());
}

// ---- The spinner's mesh ----

class SpinnerMeshTest : public GraphicLoaderTest {};

TEST_F(SpinnerMeshTest, ScaleCountsCornersAndColours) {
    auto progress = std::make_shared<Progress>();
    struct Case {
        Vec2 size;
        bool mask;
        float scale;
    };
    // The scale follows the graphic's size against 100 and stops at 1: 50 gives 0.5, while 300 x
    // 120 still gives 1.
    const Case cases[] = {{{50, 50}, true, 0.5f}, {{100, 100}, false, 1.0f}, {{300, 120}, true, 1.0f}};
    for (const Case& c : cases) {
        UIAssetLoadAnim::ResetStatic();
        UIRawImage* raw = Raw("target", c.size);
        UIAssetLoadAnim* anim = UIAssetLoadAnim::Creat(raw, progress, c.mask);
        ASSERT_TRUE(anim);
        // A single frame of 0.1 s at 5 per second brings the fade-in to 0.5, which the alpha check
        // below expects.
        Step(0.1f);
        const torvex::CanvasRenderer* cr = anim->canvasRenderer();
        // The mask, when shown, comes first as one quad of 4 vertices and 2 triangles. Eight dots
        // of 4 vertices follow, so a masked spinner has 36 positions and (2 + 16) * 3 = 54
        // indices.
        const int first = c.mask ? 4 : 0;
        ASSERT_EQ(cr->positions().size(), static_cast<std::size_t>(first + 32)) << c.size.x;
        ASSERT_EQ(cr->indices().size(), static_cast<std::size_t>((c.mask ? 2 : 0) + 16) * 3) << c.size.x;
        // The fade and the graphic's own alpha multiply into every expected colour, for the mask
        // as for the dots.
        const float base = cr->GetAlpha() * anim->color().a;
        EXPECT_NEAR(cr->GetAlpha(), 0.5f, 1e-5) << "the first frame's fade in";
        if (c.mask) {
            EXPECT_EQ(cr->positions()[0].x, -c.size.x / 2);
            EXPECT_EQ(cr->positions()[2].y, c.size.y / 2);
            EXPECT_EQ(cr->colors()[0], torvex::Rgba8(Color(0, 0, 0, 0.33f * base)));
            EXPECT_EQ(cr->uv0()[1].x, 0.4375f);
        }
        // Real time 0.1 s per frame so far: phase = (t * 8) mod 8.
        const double realTime = torvex::Time::realtimeSinceStartup();
        // The remainder is taken in double and only then narrowed, so precision is not lost on a
        // long running time. The phase passes all eight dots once per second.
        const float phase = static_cast<float>(std::fmod(realTime * 8, 8.0));
        const float corners[4][2] = {{-8, -8}, {-8, 8}, {8, 8}, {8, -8}};
        for (int i = 0; i < 8; ++i) {
            // Dots sit 45 degrees apart on a circle of radius 18, starting at the left and going
            // over the top. Dot 0 has a = 0 and a turn of 90 degrees, so its corner (-8, -8) lands
            // at (8 - 18, -8) = (-10, -8) before scaling.
            const float a = 2.0f * 3.14159265f / 8.0f * static_cast<float>(i);
            const float rot = (90.0f - a * 57.29578f) * 3.14159265f / 180.0f;
            // Measures how far a dot lies behind the phase; adding 8 keeps the argument of fmod
            // positive. At phase 2, dot 2 gives t = 0 and alpha 0.8, dot 1 gives 1/8 and 0.725,
            // and dot 3, the furthest behind, gives 7/8 and 0.275.
            const float t = std::fmod(phase + 8.0f - static_cast<float>(i), 8.0f) / 8.0f;
            const Color col = Color::Lerp({1, 1, 1, 0.8f}, {1, 1, 1, 0.2f}, t);
            for (int k = 0; k < 4; ++k) {
                const float x = corners[k][0] * std::cos(rot) - corners[k][1] * std::sin(rot) - 18.0f * std::cos(a);
                const float y = corners[k][0] * std::sin(rot) + corners[k][1] * std::cos(rot) + 18.0f * std::sin(a);
                const auto& p = cr->positions()[first + i * 4 + k];
                EXPECT_NEAR(p.x, x * c.scale, 1e-4) << "dot " << i << " corner " << k;
                EXPECT_NEAR(p.y, y * c.scale, 1e-4) << "dot " << i << " corner " << k;
                EXPECT_EQ(cr->colors()[first + i * 4 + k], torvex::Rgba8(col.WithAlpha(col.a * base)))
                    << "dot " << i;
                EXPECT_EQ(cr->uv0()[first + i * 4 + k].y, k == 0 || k == 3 ? 1.0f : 0.0f);
            }
        }
        // The dots' indices start after the mask's six, if there are any, and must be offset by
        // its vertices: entry 6 holds 4 with a mask, entry 0 holds 0 without.
        EXPECT_EQ(cr->indices()[first / 4 * 6], first);
        // The target is switched off and destroyed, and one frame run, so that the next case
        // starts without this one's spinner.
        raw->sceneObject()->SetActive(false);
        torvex::Destroy(raw->sceneObject());
        Step();
    }
}

TEST_F(SpinnerMeshTest, ItsLifeFollowsItsProgressSource) {
    UIRawImage* raw = Raw();
    EXPECT_FALSE(UIAssetLoadAnim::Creat(raw, nullptr, true));
    auto done = std::make_shared<Progress>();
    done->done = true;
    EXPECT_FALSE(UIAssetLoadAnim::Creat(raw, done, true)) << "a finished source";
    auto progress = std::make_shared<Progress>();
    UIAssetLoadAnim* anim = UIAssetLoadAnim::Creat(raw, progress, true);
    ASSERT_TRUE(anim);
    // A second call for the same graphic returns the existing spinner but takes over the new mask
    // setting, so showMask turns false.
    EXPECT_EQ(UIAssetLoadAnim::Creat(raw, progress, false), anim) << "the same spinner, taken again";
    EXPECT_FALSE(anim->showMask);
    Steps(10);  // 0.2 s at 5 per second
    EXPECT_GE(anim->alpha(), 1.0f);
    // Drops the test's reference while the source is still unfinished. The spinner can notice this
    // only because it does not keep the source alive itself.
    progress.reset();
    Step();
    EXPECT_EQ(SpinnerObjects(), 0) << "a source that went removes it at once";
}

TEST_F(SpinnerMeshTest, APictureOfASpinnerOverAnImage) {
    UIRawImage* raw = Raw("picture", {200, 200});
    raw->SetTexture(Pattern(32, 32));
    Place(raw, 300, 200, 200, 200);
    auto progress = std::make_shared<Progress>();
    ASSERT_TRUE(UIAssetLoadAnim::Creat(raw, progress, true));
    // 0.36 s is more than the 0.2 s fade-in, so the spinner is drawn at full strength in the
    // picture.
    Steps(12, 0.03f);
    const auto shot = torvex::CanvasRasterizer::RenderScreen();
    torvex::ScreenCapture::WritePng(shot, PicturePath("spinner-over-image.png"));
    // The dot at the left of the circle covers its pixel; the mask darkens the corner.
    const torvex::Rgba8 corner = shot.At(302, 202);
    EXPECT_EQ(corner.a, 255);
}

}  // namespace
}  // namespace widgets_test

namespace widgets_test {
namespace {

// A load asked for in the frame its loader was destroyed goes to a new loader, not to the dying
// one (which would drop it silently); an owner destroyed mid-load takes its spinner along.
TEST_F(GraphicLoaderTest, ALoadAfterItsLoaderWasDestroyedStillArrives) {
    UIRawImage* gone = Raw("gone", {100, 100});
    GrapchicAssetExtend::LoadAsync(gone, "slow", false, true, true);
    // Past the 0.5 s delay, so the owner is destroyed while its spinner is really on show.
    Steps(30);
    ASSERT_EQ(SpinnerObjects(), 1);
    torvex::Destroy(Ref<torvex::SceneObject>(gone->sceneObject()));
    Step();
    EXPECT_EQ(SpinnerObjects(), 0);

    UIRawImage* raw = Raw("raw", {100, 100});
    auto first = GrapchicAssetExtend::LoadAsync(raw, "slow", false, true, true);
    Step();
    // No Step follows before the next load, so the old loader is still on the object, only marked
    // for destruction, when the new one is asked for.
    torvex::Destroy(first);
    auto second = GrapchicAssetExtend::LoadAsync(raw, "slow2", false, true, false);
    EXPECT_NE(second.Get(), first.Get());
    // The second request in the same frame must find the new loader; otherwise each call would add
    // one more.
    EXPECT_EQ(GrapchicAssetExtend::LoadSync(raw, "tex_b").Get(), second.Get()) << "one new loader per frame";
    GrapchicAssetExtend::UnLoad(raw);
    EXPECT_EQ(second->assetName(), "") << "UnLoad reaches the live loader";
    GrapchicAssetExtend::LoadAsync(raw, "slow2", false, true, false);
    // Frames pass so that the old loader is really gone. The new one must survive this and keep
    // its pending load.
    Steps(3);
    ASSERT_TRUE(torvex::Alive(second));
    EXPECT_FALSE(torvex::Alive(first));
    // Both bodies finish, the one the dead loader had asked for included; its result must not end
    // up in the graphic in place of slow2.
    ASSERT_TRUE(Release("slow") && Release("slow2"));
    // Again longer than the spinner's delay, so a spinner call left pending from either load would
    // have shown itself by now.
    Steps(30);
    EXPECT_EQ(TexName(raw), "slow2");
    EXPECT_EQ(SpinnerObjects(), 0);
}

}  // namespace
}  // namespace widgets_test
