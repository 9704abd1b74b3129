/*
 * Checks when a graphic rebuilds its mesh and material, and in what order. Small graphic
 * subclasses count their builds, append to a shared trace or misbehave on request. A test marks
 * them dirty, runs frames, and then looks at the counters, the trace and what reached the canvas
 * renderer. The update registry's queues are static state shared by all graphics, so tests also
 * read them to see what is still waiting.
 */
#include <stdexcept>

#include "platform/corelib/Exceptions.h"

#include "engine_ui/ui_fixture.h"
#include "platform/engine/ui/ContentSizeFitter.h"
#include "platform/engine/ui/MeshBuilder.h"
#include "platform/engine/ui/MeshModifier.h"

namespace torvex::test {
namespace {

// Counts the geometry and material steps separately. The flags let a test make the build throw or
// mark its own graphic dirty while it is being built.
class Counting : public MaskableGraphic {
public:
    int builds = 0;
    int materials = 0;
    bool recurse = false;
    bool fail = false;

protected:
    void OnPopulateMesh(MeshBuilder& vh) override {
        // The counter and the trace come before the throw, so a build that fails is still counted
        // as tried.
        ++builds;
        Trace().push_back(name() + ".build");
        if (fail) throw std::runtime_error("build failed");
        if (recurse) SetVerticesDirty();
        MaskableGraphic::OnPopulateMesh(vh);
    }
    void UpdateMaterial() override {
        ++materials;
        MaskableGraphic::UpdateMaterial();
    }
};

// Leaves the mesh as it is and notes whether it was active and how many vertices it was given,
// which shows what had run before it.
class Recorder : public BaseMeshEffect {
public:
    std::string label;
    bool sawActive = false;
    void ModifyMesh(MeshBuilder& vh) override {
        Trace().push_back(label + (IsActive() ? ".on" : ".off") + "@" + std::to_string(vh.currentVertCount()));
    }
};

// Its texture is known only once its mesh was built.
class LateTexture : public MaskableGraphic {
public:
    Ref<Texture2D> picked = Texture2D::Create(2, 2);
    // Until the first build this answers with the base texture. If the material step ran before
    // the geometry step, the renderer would be left with that one.
    Ref<Texture> mainTexture() const override { return built ? Ref<Texture>(picked) : Graphic::mainTexture(); }

protected:
    void OnPopulateMesh(MeshBuilder& vh) override {
        built = true;
        MaskableGraphic::OnPopulateMesh(vh);
    }

private:
    bool built = false;
};

// Writes its own width whenever its vertices are dirtied.
class SizeWriter : public MaskableGraphic {
public:
    int dirties = 0;
    void SetVerticesDirty() override {
        ++dirties;
        // Setting the width can lead back into this method. That ends by itself, because the
        // second write of 42 finds the width already there and changes nothing.
        if (auto* rt = rectTransform()) rt->SetSizeWithCurrentAnchors(RectAxis::Horizontal, 42);
        MaskableGraphic::SetVerticesDirty();
    }
};

class LateDirtier : public ScriptComponent {
public:
    Graphic* target = nullptr;
    // Sets the same grey in every late step, after the ordinary updates, to dirty the graphic as
    // late in the frame as a component can.
    void LateUpdate() override {
        if (target) target->SetColor({0.5f, 0.5f, 0.5f, 1});
    }
};

using RebuildTest = UiTest;

TEST_F(RebuildTest, FirstFrameBuildsAndHandsTheMeshOver) {
    auto* g = AddGraphic<Counting>("g", {100, 50});
    Frame();
    EXPECT_EQ(g->builds, 1);
    EXPECT_EQ(g->materials, 1);
    CanvasRenderer* r = g->canvasRenderer();
    ASSERT_NE(r, nullptr);
    // The 100 x 50 rect lies around its centre, so the corners are at 50 and 25 to either side, in
    // the order bottom left, top left, top right, bottom right.
    EXPECT_EQ(r->positions(), (std::vector<Vec3>{{-50, -25, 0}, {-50, 25, 0}, {50, 25, 0}, {50, -25, 0}}));
    EXPECT_EQ(r->indices(), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(r->material()->name(), Graphic::kDefaultMaterialName);
    EXPECT_EQ(r->texture(), Ref<Texture>(Texture2D::WhiteTexture()));
    // With nothing dirty, a second frame must leave the build count alone.
    Frame();
    EXPECT_EQ(g->builds, 1);
}

TEST_F(RebuildTest, DirtiedTwiceRebuildsOnce) {
    auto* g = AddGraphic<Counting>("g");
    Frame();
    g->SetColor({1, 0, 0, 1});
    g->SetVerticesDirty();
    g->SetAllDirty();
    // Three calls marked the same graphic, yet it waits in the queue once. The builds then total
    // 2: one from the first frame and one for all three changes.
    EXPECT_EQ(CanvasUpdateRegistry::graphicQueue().size(), 1u);
    Frame();
    EXPECT_EQ(g->builds, 2);
    EXPECT_EQ(g->canvasRenderer()->colors()[0], Rgba8(255, 0, 0, 255));
}

TEST_F(RebuildTest, ModifiersRunAfterTheBuildInComponentOrder) {
    auto* g = AddGraphic<Counting>("g");
    auto second = g->sceneObject()->AddComponent<Recorder>();
    second->label = "first";
    auto third = g->sceneObject()->AddComponent<Recorder>();
    third->label = "second";
    third->SetEnabled(false);
    Frame();
    // The modifiers see 4 vertices, so the quad was already built. The disabled one is called as
    // well, which means a modifier has to check for itself whether it is active.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"g.build", "first.on@4", "second.off@4"}));
}

TEST_F(RebuildTest, ModifierNeedsAGraphicOnItsObject) {
    auto bare = SceneObject::Create("bare");
    bare->AddComponent<RectTransform>();
    EXPECT_THROW(bare->AddComponent<Recorder>(), corelib::InvalidOperationException);
    EXPECT_FALSE(bare->GetComponent<Recorder>()) << "nothing is added";
    // Only the rect transform is left, so the refused component was not kept half attached.
    EXPECT_EQ(bare->components().size(), 1u);
    auto* g = AddGraphic<Counting>("g");
    EXPECT_TRUE(g->sceneObject()->AddComponent<Recorder>());
}

TEST_F(RebuildTest, MaterialStepSeesTheTextureOfTheGeometryStep) {
    auto* g = AddGraphic<LateTexture>("g");
    Frame();
    EXPECT_EQ(g->canvasRenderer()->texture(), Ref<Texture>(g->picked));
}

TEST_F(RebuildTest, DirtyInsideABuildWaitsForTheNextFrame) {
    auto* g = AddGraphic<Counting>("g");
    g->recurse = true;
    Frame();
    EXPECT_EQ(g->builds, 1);
    EXPECT_TRUE(g->verticesDirty());
    // The mark set during the build is neither lost nor acted on at once, which would rebuild
    // without end. It stays queued, and each frame builds once more.
    EXPECT_EQ(CanvasUpdateRegistry::graphicQueue().size(), 1u);
    Frame();
    EXPECT_EQ(g->builds, 2);
}

TEST_F(RebuildTest, DirtiedInTheLateStepRebuildsInTheSameFrame) {
    auto* g = AddGraphic<Counting>("g");
    Frame();
    auto d = root_->AddComponent<LateDirtier>();
    d->target = g;
    Frame();  // start
    // The late step runs before the rebuild of the same frame, so the second build happens here
    // and not a frame later. The grey of 0.5 becomes 127.5, rounded up to 128.
    EXPECT_EQ(g->builds, 2);
    EXPECT_EQ(g->canvasRenderer()->colors()[0], Rgba8(128, 128, 128, 255));
}

TEST_F(RebuildTest, OneGraphicsExceptionIsLoggedAndTheOthersRebuild) {
    auto* a = AddGraphic<Counting>("a");
    auto* b = AddGraphic<Counting>("b");
    auto* c = AddGraphic<Counting>("c");
    // The failing graphic is the middle one, so the build of the third proves that the loop went
    // on after the exception.
    b->fail = true;
    Frame();
    EXPECT_EQ(a->builds, 1);
    EXPECT_EQ(c->builds, 1);
    EXPECT_EQ(c->canvasRenderer()->indices().size(), 6u);
    EXPECT_EQ(CountLog(LogType::Exception), 1u);
}

TEST_F(RebuildTest, DisableClearsAndUnqueues) {
    auto* g = AddGraphic<Counting>("g");
    Frame();
    // The graphic is queued first, so that disabling it has an entry to remove.
    g->SetVerticesDirty();
    g->SetEnabled(false);
    EXPECT_TRUE(CanvasUpdateRegistry::graphicQueue().empty());
    EXPECT_TRUE(g->canvasRenderer()->positions().empty());
    Frame();
    EXPECT_EQ(g->builds, 1);
}

TEST_F(RebuildTest, NegativeRectClearsTheMesh) {
    auto* g = AddGraphic<Counting>("g", {-5, 10});
    Frame();
    EXPECT_EQ(g->builds, 0);
    EXPECT_TRUE(g->canvasRenderer()->positions().empty());
    // A negative width skips the build, but the renderer still receives one empty mesh, which
    // moves its version to 1.
    EXPECT_EQ(g->canvasRenderer()->meshVersion(), 1);
}

TEST_F(RebuildTest, GraphicWritingItsSizeWhenDirtiedSettles) {
    auto* g = AddGraphic<SizeWriter>("g");
    // Enabling the graphic already dirties it, so the checks below count from this value and not
    // from zero.
    int afterEnable = g->dirties;
    Frame();
    Frame();
    EXPECT_EQ(g->rectTransform()->rect().width, 42.0f);
    // The first write changed the rect once; later writes change nothing and bring no occasion.
    EXPECT_LE(g->dirties, afterEnable + 1);
    g->SetColor({0, 0, 1, 1});
    // The colour change dirties the graphic once. The width is 42 by now, so that call does not
    // set off another.
    EXPECT_LE(g->dirties, afterEnable + 2);
}

TEST_F(RebuildTest, QueuesShowElementsAndTransforms) {
    auto* g = AddGraphic<Counting>("g");
    g->sceneObject()->AddComponent<ContentSizeFitter>();
    auto q = CanvasUpdateRegistry::graphicQueue();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0]->elementTransform(), g->transform());
    // The graphic's layout root: its own rect, which carries a layout controller.
    ASSERT_EQ(CanvasUpdateRegistry::layoutQueue().size(), 1u);
    EXPECT_EQ(CanvasUpdateRegistry::layoutQueue()[0]->elementTransform(), g->transform());
    Frame();
    EXPECT_TRUE(CanvasUpdateRegistry::layoutQueue().empty());
    EXPECT_TRUE(CanvasUpdateRegistry::graphicQueue().empty());
}

TEST_F(RebuildTest, DefaultMaterialAndReplaceableTexture) {
    auto* g = AddGraphic<Counting>("g");
    EXPECT_EQ(g->material()->name(), "Default UI Material");
    EXPECT_EQ(g->material(), Graphic::defaultGraphicMaterial());
    auto own = Material::Create(Shader::Register("test/own"));
    g->SetMaterial(own);
    EXPECT_EQ(g->material(), own);

    auto white = Texture2D::WhiteTexture();
    EXPECT_EQ(white->width(), 4);
    EXPECT_TRUE(HasFlag(white->hideFlags(), HideFlags::HideAndDontSave));
    EXPECT_EQ(g->mainTexture(), Ref<Texture>(white));
    // The default texture is static and applies to graphics without a texture of their own.
    // Passing null brings back the white one, which later tests rely on.
    Graphic::SetDefaultGraphicTexture(Texture2D::BlackTexture());
    EXPECT_EQ(g->mainTexture(), Ref<Texture>(Texture2D::BlackTexture()));
    Graphic::SetDefaultGraphicTexture(nullptr);
    EXPECT_EQ(g->mainTexture(), Ref<Texture>(white));
}

}  // namespace
}  // namespace torvex::test
