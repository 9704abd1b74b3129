/*
 * Renders small scenes into pixel buffers on the CPU and compares single pixels or counts of a
 * colour with values worked out by hand. Most tests build graphics below the fixture's canvas, run
 * a frame so that pending changes take effect, and then rasterize the 800 x 600 screen. Two tests
 * skip the scene and hand triangles straight to the rasterizer. The capture tests go one step
 * further and write the frame to a PNG in a temporary directory. Pixel rows count from the top,
 * while scene positions count from the bottom, so the helpers and the ray-cast checks convert with
 * 600 - y.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "engine_ui/ui_fixture.h"
#include "platform/corelib/Exceptions.h"
#include "platform/engine/assets/ImageCodec.h"
#include "platform/engine/assets/RenderTexture.h"
#include "platform/engine/assets/Sprite.h"
#include "platform/engine/assets/Texture.h"
#include "platform/engine/ui/Camera.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/CanvasRasterizer.h"
#include "platform/engine/ui/CanvasSorting.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Mask.h"
#include "platform/engine/ui/RawImage.h"
#include "platform/engine/ui/ScreenCapture.h"
#include "platform/engine/ui/SortingLayer.h"

namespace torvex::test {
namespace {

const Rgba8 kRed{255, 0, 0, 255};
const Rgba8 kBlue{0, 0, 255, 255};
const Rgba8 kClear{0, 0, 0, 0};

class RasterTest : public UiTest {
protected:
    void TearDown() override {
        // Sorting layers are reached through static calls and belong to no scene object, so a
        // layer added by one test would still be there in the next without this reset.
        SortingLayer::Reset();
        UiTest::TearDown();
    }

    // An image covering pixels [x, x + w) x [y, y + h), rows from the top, below `parent`.
    template <typename T = Image>
    T* Box(const char* name, float x, float y, float w, float h, Rgba8 color, Transform* parent = nullptr) {
        T* g = AddGraphic<T>(name, {w, h}, parent);
        // The position is the centre of the box, turned from top-down rows into bottom-up units. A
        // box at 10, 20 of size 7 x 5 gets its centre at 13.5, 600 - 22.5 = 577.5.
        g->rectTransform()->SetPosition({x + w / 2, 600 - (y + h / 2), 0});
        g->SetColor(Color(color));
        return g;
    }
    // The frame has to come first: the rasterizer draws what the graphics last handed to their
    // renderers, so a colour or size set just before would otherwise be missed.
    PixelBuffer Render(RasterOptions o = {}) {
        Frame();
        return CanvasRasterizer::RenderScreen(o);
    }
    // Counts exact matches of all four channels, so a blended or half-covered pixel does not
    // count.
    static int Count(const PixelBuffer& p, Rgba8 c) {
        int n = 0;
        for (Rgba8 q : p.pixels()) n += q == c;
        return n;
    }
    // Blending and filtering round to whole bytes, so each channel may be off by one step.
    static void ExpectNear(Rgba8 got, Rgba8 want, int tol = 1) {
        EXPECT_NEAR(got.r, want.r, tol);
        EXPECT_NEAR(got.g, want.g, tol);
        EXPECT_NEAR(got.b, want.b, tol);
        EXPECT_NEAR(got.a, want.a, tol);
    }
};

TEST_F(RasterTest, UntexturedImageFillsExactlyItsRect) {
    Box("red", 10, 20, 7, 5, kRed);
    PixelBuffer p = Render();
    ASSERT_EQ(p.width(), 800);
    ASSERT_EQ(p.height(), 600);
    // 7 columns by 5 rows make 35 pixels. Counting over the whole screen also catches stray pixels
    // far from the box, which the loop below does not visit.
    EXPECT_EQ(Count(p, kRed), 35);
    // The loop reaches one pixel beyond the box on each side. Column 10 is in and column 17 is
    // out, because the right and bottom edges are exclusive.
    for (int y = 19; y <= 25; ++y)
        for (int x = 9; x <= 17; ++x) {
            bool inside = x >= 10 && x < 17 && y >= 20 && y < 25;
            EXPECT_EQ(p.At(x, y) == kRed, inside) << x << "," << y;
        }
}

// Additive drawing counts coverage: a pixel covered twice would show twice the red.
TEST(Raster, TwoTrianglesOfAQuadCoverEveryPixelOnce) {
    // The fractional edges keep every pixel centre off the outline. Column 3 has its centre at
    // 3.5, right of 3.3, and is in; row 2 has its centre at 2.5, above 2.7, and is out. The
    // covered area is columns 3 to 41 and rows 3 to 28.
    const float x0 = 3.3f, y0 = 2.7f, x1 = 41.6f, y1 = 29.2f;
    std::vector<RasterVertex> v(4);
    v[0].x = x0, v[0].y = y1;  // BL, TL, TR, BR in rows from the top
    v[1].x = x0, v[1].y = y0;
    v[2].x = x1, v[2].y = y0;
    v[3].x = x1, v[3].y = y1;
    // A red of 0.2 adds 51 of 255 for each time a pixel is drawn. A pixel on the shared diagonal
    // that both triangles took would read 102, and one that neither took would read 0.
    for (auto& q : v) q.color = {0.2f, 0, 0, 1};
    PixelBuffer p(48, 32, kClear);
    CanvasRasterizer::Paint paint;
    paint.blend = ShaderBlend::Additive;
    CanvasRasterizer::DrawTriangles(p, v, {0, 1, 2, 2, 3, 0}, paint, {});
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) {
            float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
            bool inside = cx >= x0 && cx < x1 && cy >= y0 && cy < y1;
            EXPECT_EQ(p.At(x, y).r, inside ? 51 : 0) << x << "," << y;
        }
}

TEST(Raster, BothWindingsDraw) {
    for (bool clockwise : {true, false}) {
        std::vector<RasterVertex> v(3);
        v[0].x = 0, v[0].y = 0;
        v[1].x = 8, v[1].y = 0;
        v[2].x = 0, v[2].y = 8;
        // Swapping two corners reverses the winding but leaves the same area, so both rounds must
        // fill the same number of pixels.
        if (clockwise) std::swap(v[1], v[2]);
        PixelBuffer p(8, 8, kClear);
        CanvasRasterizer::DrawTriangles(p, v, {0, 1, 2}, {}, {});
        int n = 0;
        for (Rgba8 q : p.pixels()) n += q.a == 255;
        // The centres strictly inside: those on the diagonal (a right edge) belong to the neighbour.
        EXPECT_EQ(n, 28) << (clockwise ? "clockwise" : "counter-clockwise");
    }
}

// A 4 x 4 checker (white where x + y is even) over 40 x 40 pixels: 10 pixels a texel.
TEST_F(RasterTest, CheckerSampledNearestAndBilinear) {
    auto tex = Texture2D::Create(4, 4);
    // With four rows, turning the checker upside down would swap black and white. White at pixel
    // 0, 0 therefore also proves that row 0 of the buffer ends up at the top.
    PixelBuffer checker(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) checker.Set(x, y, (x + y) % 2 == 0 ? Rgba8{255, 255, 255, 255} : Rgba8{0, 0, 0, 255});
    tex->SetPixels(checker.pixels());
    auto* raw = Box<RawImage>("raw", 0, 0, 40, 40, Rgba8{255, 255, 255, 255});
    raw->SetTexture(tex);
    struct Case {
        int x, y;
        bool bilinear;
        Rgba8 want;
    };
    // Bilinear example: pixel 9, 4 has its centre at 9.5, which is 0.95 - 0.5 = 0.45 of the way
    // from the first texel centre to the second, so it keeps 0.55 of the white, about 140. Pixel
    // 9, 9 blends on both axes: 0.55 * 0.55 + 0.45 * 0.45 = 0.505, about 129.
    const Case cases[] = {
        {0, 0, false, {255, 255, 255, 255}},   {9, 4, false, {255, 255, 255, 255}},
        {10, 4, false, {0, 0, 0, 255}},        {39, 39, false, {255, 255, 255, 255}},
        // Bilinear: texel centres at 5, 15, ... pixels; outside the outer centres the edge holds.
        {4, 4, true, {255, 255, 255, 255}},    {0, 0, true, {255, 255, 255, 255}},
        {9, 4, true, {140, 140, 140, 255}},    {12, 4, true, {64, 64, 64, 255}},
        {14, 4, true, {13, 13, 13, 255}},      {9, 9, true, {129, 129, 129, 255}},
    };
    PixelBuffer nearest = Render();
    // Nothing changed since the nearest render, so no second frame is needed and only the filter
    // differs between the two pictures.
    PixelBuffer bilinear = CanvasRasterizer::RenderScreen({kClear, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << (c.bilinear ? " bilinear" : " nearest"));
        ExpectNear((c.bilinear ? bilinear : nearest).At(c.x, c.y), c.want);
    }
}

TEST_F(RasterTest, HalfAlphaOverWhite) {
    Box("half", 0, 0, 4, 4, Rgba8{255, 0, 0, 128});
    // The alpha is 128 / 255, so 127 of the white stays in green and blue. Red is full in both
    // layers, and the opaque background keeps the result opaque.
    ExpectNear(Render({Rgba8{255, 255, 255, 255}}).At(1, 1), {255, 127, 127, 255});
}

TEST_F(RasterTest, GroupAlphaMultipliesIntoTheGraphicsBelow) {
    auto group = SceneObject::Create("group");
    group->AddComponent<RectTransform>()->SetParent(root_->transform(), false);
    auto g = group->AddComponent<CanvasGroup>();
    g->SetAlpha(0.5f);
    Image* img = Box("img", 0, 0, 4, 4, Rgba8{255, 255, 255, 255}, group->transform());
    img->canvasRenderer()->SetAlpha(0.5f);
    // The group's 0.5 times the renderer's own 0.5 is 0.25, or 64 of 255. The colour stays full
    // white because it is not multiplied by the alpha.
    ExpectNear(Render().At(1, 1), {255, 255, 255, 64});  // straight alpha over a clear screen
    EXPECT_FLOAT_EQ(img->canvasRenderer()->GetInheritedAlpha(), 0.25f);

    auto inner = SceneObject::Create("inner");
    inner->AddComponent<RectTransform>()->SetParent(group->transform(), false);
    inner->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    // From here on no frame runs between a change and the reading, so the inherited alpha has to
    // follow a new parent or a disabled group at once. The three halves multiply to 0.125.
    img->rectTransform()->SetParent(inner->transform(), true);
    EXPECT_FLOAT_EQ(img->canvasRenderer()->GetInheritedAlpha(), 0.125f) << "nested groups multiply";
    // Only the outer group drops out; the inner group and the renderer's own alpha still give 0.5
    // * 0.5 = 0.25.
    g->SetEnabled(false);
    EXPECT_FLOAT_EQ(img->canvasRenderer()->GetInheritedAlpha(), 0.25f) << "a disabled group counts for nothing";
}

// Two root canvases over the same pixel: the later one in the drawing order wins.
TEST_F(RasterTest, CanvasesDrawBySortingLayerThenOrderAndOverridesAboveTheParent) {
    auto other = SceneObject::Create("Other");
    other->AddComponent<RectTransform>();
    // This canvas has no parent and is a root of its own, so it competes with the fixture's canvas
    // instead of drawing inside it.
    Canvas* second = other->AddComponent<Canvas>().Get();
    Box("red", 0, 0, 4, 4, kRed);
    Box("blue", 0, 0, 4, 4, kBlue, other->transform());
    EXPECT_EQ(Render().At(1, 1), kBlue) << "hierarchy order: the later root draws last";

    canvas_->SetSortingOrder(1);
    EXPECT_EQ(Render().At(1, 1), kRed) << "a higher sorting order draws later";

    int front = SortingLayer::Add("Front");
    second->SetSortingLayerID(front);
    EXPECT_EQ(Render().At(1, 1), kBlue) << "the sorting-layer value decides before the order";
    // The list is in drawing order, with the last entry on top. The fixture's canvas comes first
    // although its order of 1 was enough to win before the layers differed.
    EXPECT_EQ(CanvasSorting::SortedCanvases(), (std::vector<Canvas*>{canvas_, second}));

    // A nested canvas draws in its parent's place unless it overrides sorting.
    auto nested = SceneObject::Create("Nested");
    nested->AddComponent<RectTransform>()->SetParent(root_->transform(), false);
    Canvas* inner = nested->AddComponent<Canvas>().Get();
    Image* green = Box("green", 0, 0, 4, 4, Rgba8{0, 255, 0, 255}, nested->transform());
    // The layer and the order are set before overriding is switched on, to show that a nested
    // canvas keeps them without using them.
    inner->SetSortingLayerID(front);
    inner->SetSortingOrder(5);
    EXPECT_EQ(Render().At(1, 1), kBlue) << "not overriding: drawn with its parent, below Other";
    inner->SetOverrideSorting(true);
    EXPECT_EQ(Render().At(1, 1), Rgba8(0, 255, 0, 255)) << "overriding: its own layer and order";
    // Both later canvases are on the front layer, so the order of 5 puts the nested one after the
    // other root.
    EXPECT_EQ(CanvasSorting::SortedCanvases(), (std::vector<Canvas*>{canvas_, second, inner}));
    (void)green;
}

TEST_F(RasterTest, SiblingOrderInsideACanvasAndItsMoves) {
    Image* red = Box("red", 0, 0, 4, 4, kRed);
    Box("blue", 0, 0, 4, 4, kBlue);
    // This render also uses up the changes from creating the boxes, so the sibling move is the
    // only thing left for the next one to notice.
    EXPECT_EQ(Render().At(1, 1), kBlue);
    red->transform()->SetAsLastSibling();
    EXPECT_EQ(Render().At(1, 1), kRed) << "a sibling move is seen without any other change";
}

// A 16 x 16 disc of radius 7 as the mask's sprite, stretched over 32 x 32 pixels.
TEST_F(RasterTest, CircleMaskClipsItsChildHiddenOrShown) {
    auto tex = Texture2D::Create(16, 16);
    PixelBuffer disc(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Distances run from the pixel's centre to the middle of the texture at 8, 8, so the
            // disc is symmetric. The texels inside are green to tell the mask's own graphic from
            // the red child.
            float dx = static_cast<float>(x) + 0.5f - 8, dy = static_cast<float>(y) + 0.5f - 8;
            disc.Set(x, y, dx * dx + dy * dy <= 49 ? Rgba8{0, 255, 0, 255} : kClear);
        }
    tex->SetPixels(disc.pixels());
    Image* maskImage = Box("mask", 0, 0, 32, 32, Rgba8{255, 255, 255, 255});
    maskImage->SetSprite(Sprite::Create(tex, {0, 0, 16, 16}));
    auto mask = maskImage->sceneObject()->AddComponent<Mask>();
    Image* child = Box("child", 0, 0, 32, 32, kRed, maskImage->transform());

    // Each texel covers 2 x 2 pixels. Pixel 16, 3 falls in texel 8, 1, at a squared distance of
    // 0.25 + 42.25 = 42.5, inside 49. Pixel 16, 1 falls in texel 8, 0, at 0.25 + 56.25 = 56.5,
    // outside.
    PixelBuffer shown = Render();
    EXPECT_EQ(shown.At(16, 16), kRed) << "the centre";
    EXPECT_EQ(shown.At(1, 1), kClear) << "a corner outside the disc";
    EXPECT_EQ(shown.At(16, 3), kRed) << "the top of the disc (radius 14 pixels)";
    EXPECT_EQ(shown.At(16, 1), kClear) << "above the disc";
    int inside = Count(shown, kRed);
    // A true circle of radius 14 has about 616 pixels. The bounds of 500 and 874 leave room for
    // the blocky edge but fail if the clip is missing or takes far too much.
    EXPECT_GT(inside, 500);
    EXPECT_LT(inside, 32 * 32 - 150);

    mask->SetShowMaskGraphic(false);
    PixelBuffer hidden = Render();
    EXPECT_EQ(Count(hidden, kRed), inside) << "the clip stays with the mask graphic hidden";
    EXPECT_EQ(Count(hidden, Rgba8{0, 255, 0, 255}), 0);
    EXPECT_EQ(ScreenCapture::CountDifferingPixels(shown, hidden), 0) << "the child covers the whole disc";

    child->SetMaskable(false);
    EXPECT_EQ(Count(Render(), kRed), 32 * 32) << "a graphic that opts out is not clipped";
    // The child is made maskable again so that the last count depends on the disabled mask alone.
    child->SetMaskable(true);
    mask->SetEnabled(false);
    EXPECT_EQ(Count(Render(), kRed), 32 * 32) << "a disabled mask clips nothing";
}

TEST_F(RasterTest, RectClipInsideAnother) {
    // Both clipping boxes are fully transparent, so the only red on the screen comes from the
    // fill. The outer box spans x 10 to 30 and y 10 to 30, the inner one x 20 to 40 and y 5 to 15.
    Image* outer = Box("outer", 10, 10, 20, 20, Rgba8{0, 0, 0, 0});
    outer->sceneObject()->AddComponent<RectMask2D>();
    Image* inner = Box("inner", 20, 5, 20, 10, Rgba8{0, 0, 0, 0}, outer->transform());
    inner->sceneObject()->AddComponent<RectMask2D>();
    Box("fill", 0, 0, 50, 50, kRed, inner->transform());
    PixelBuffer p = Render();
    EXPECT_EQ(Count(p, kRed), 10 * 5) << "x 20..30, y 10..15";
    EXPECT_EQ(p.At(20, 10), kRed);
    EXPECT_EQ(p.At(29, 14), kRed);
    // Each of these two pixels is inside one clip and outside the other: 30, 14 is just past the
    // outer box's right edge, and 20, 15 is just below the inner box.
    EXPECT_NE(p.At(30, 14), kRed);
    EXPECT_NE(p.At(20, 15), kRed);

    // Ray casts ask the same clips, in screen points from the bottom-left.
    Image* fill = inner->transform()->GetChild(0)->sceneObject()->GetComponent<Image>().Get();
    // Row 12 at x 25 is inside both clips. Row 17 has left the inner one, and x 35 has left the
    // outer one, so a hit needs both.
    EXPECT_TRUE(Clipping::IsScreenPointInsideClips(*fill, {25, 600 - 12}, nullptr));
    EXPECT_FALSE(Clipping::IsScreenPointInsideClips(*fill, {25, 600 - 17}, nullptr));
    EXPECT_FALSE(Clipping::IsScreenPointInsideClips(*fill, {35, 600 - 12}, nullptr));
}

TEST_F(RasterTest, CameraCanvasDrawsThroughItsCamera) {
    auto eye = SceneObject::Create("eye");
    eye->transform()->SetPosition({0, 0, -10});
    auto cam = eye->AddComponent<Camera>();
    cam->SetOrthographic(true);
    // The orthographic size is half the height of the view, so 300 shows 600 units on 600 rows.
    // One unit is then one pixel, and the 10 x 10 image must fill exactly 100 pixels.
    cam->SetOrthographicSize(300);
    canvas_->SetRenderMode(RenderMode::ScreenSpaceCamera);
    canvas_->SetWorldCamera(cam.Get());
    Frame();
    // The canvas covers the camera's view: a child at the canvas centre sits at the screen centre.
    Image* img = AddGraphic<Image>("centre", {10, 10});
    img->SetColor(Color(kRed));
    PixelBuffer p = Render();
    EXPECT_EQ(p.At(400, 300), kRed);
    EXPECT_EQ(Count(p, kRed), 100);

    cam->SetTargetTexture(RenderTexture::Create(64, 64));
    EXPECT_EQ(Count(Render(), kRed), 0) << "a camera with a target texture does not draw to the screen";
}

// Canvases with a camera draw first, by camera depth; overlay canvases after them all.
TEST_F(RasterTest, CameraCanvasesByDepthThenOverlay) {
    // Builds a root canvas with a camera of its own and returns it. The camera's depth is the only
    // setting that differs between the two canvases made with it.
    auto camCanvas = [&](const char* name, float depth) {
        auto eye = SceneObject::Create(name);
        eye->transform()->SetPosition({0, 0, -10});
        auto cam = eye->AddComponent<Camera>();
        cam->SetOrthographic(true);
        cam->SetOrthographicSize(300);
        cam->SetDepth(depth);
        auto o = SceneObject::Create(name);
        o->AddComponent<RectTransform>();
        Canvas* c = o->AddComponent<Canvas>().Get();
        c->SetRenderMode(RenderMode::ScreenSpaceCamera);
        c->SetWorldCamera(cam.Get());
        c->SetSortingOrder(100);  // the order does not move a canvas out of its camera's place
        return c;
    };
    // The canvas with the higher depth is made first, so the order of creation cannot produce the
    // expected list by accident.
    Canvas* late = camCanvas("late", 5);
    Canvas* early = camCanvas("early", -5);
    EXPECT_EQ(CanvasSorting::SortedCanvases(), (std::vector<Canvas*>{early, late, canvas_}));
    Frame();
    Box("overlay", 0, 0, 4, 4, kRed);
    // Both images fill the whole screen, so pixel 100, 100 is covered by both cameras' canvases
    // but lies outside the 4 x 4 overlay box.
    Image* far = AddGraphic<Image>("far", {800, 600}, early->transform());
    far->SetColor(Color(kBlue));
    Image* near = AddGraphic<Image>("near", {800, 600}, late->transform());
    near->SetColor(Color(Rgba8{0, 255, 0, 255}));
    PixelBuffer p = Render();
    EXPECT_EQ(p.At(1, 1), kRed) << "overlay last";
    EXPECT_EQ(p.At(100, 100), Rgba8(0, 255, 0, 255)) << "the deeper camera's canvas over the shallower one";
}

// Gives each test a directory for its screenshots and removes it afterwards. The directory lives
// inside the base fixture's set-up and tear-down.
class CaptureTest : public RasterTest {
protected:
    void SetUp() override {
        RasterTest::SetUp();
        // The process id keeps test programs running at the same time out of each other's files.
        // Tests within one process share the name, so each has to remove the directory at its end.
        dir_ = std::filesystem::temp_directory_path() / ("vask_capture_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        RasterTest::TearDown();
    }
    static std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        // The empty braces make the end-of-stream iterator, so the whole file is read as raw
        // bytes. A file that cannot be opened gives an empty vector.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::filesystem::path dir_;
};

TEST_F(CaptureTest, PngReadsBackPixelForPixel) {
    Box("red", 3, 4, 30, 20, Rgba8{255, 0, 0, 200});
    Box("blue", 10, 10, 5, 50, kBlue);
    Frame();
    // No frame runs between this capture and the screenshot below, so the buffer and the file hold
    // the same picture.
    PixelBuffer frame = ScreenCapture::Capture();
    const auto path = (dir_ / "shot.png").string();
    ScreenCapture::CaptureScreenshot(path);
    std::string why;
    auto back = ImageCodec::Decode(ReadAll(path), &why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(ScreenCapture::CountDifferingPixels(*back, frame), 0);
    // Pixel 5, 5 is only under the red box, since the blue one starts at 10, 10. Its alpha of 200
    // shows that the file keeps straight alpha and not just the colour.
    EXPECT_EQ(back->At(5, 5), (Rgba8{255, 0, 0, 200}));
    // Pictures of different sizes have no pixel-by-pixel comparison, so the call throws instead of
    // returning a count.
    EXPECT_THROW(ScreenCapture::CountDifferingPixels(*back, PixelBuffer(2, 2)), corelib::ArgumentException);
}

// The file-size limit makes the second write fail part way.
TEST_F(CaptureTest, AFailedWriteLeavesThePreviousFile) {
    Box("red", 0, 0, 40, 40, kRed);
    Frame();
    const auto path = (dir_ / "shot.png").string();
    ScreenCapture::CaptureScreenshot(path);
    const auto before = ReadAll(path);
    // The second picture has to differ from the first; otherwise a finished overwrite would leave
    // the same bytes and go unnoticed.
    Box("blue", 0, 0, 400, 400, kBlue);
    Frame();
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises this signal, which by default ends the process. While it is
    // ignored, the write call fails with an error that the code can turn into an exception.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(ScreenCapture::CaptureScreenshot(path), corelib::IOException);
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The limit and the signal handler belong to the whole process, so both go back before
    // anything else is checked or written.
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(ReadAll(path), before);
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir_)) files += e.is_regular_file();
    // The one file is the first screenshot. A partly written second file under another name would
    // make this 2.
    EXPECT_EQ(files, 1) << "no temporary file is left";
}

}  // namespace
}  // namespace torvex::test
