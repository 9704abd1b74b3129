// A sprite lookup by name in a woken UI atlas of 256 sprites beside a plain std::unordered_map
// lookup of the same names; the mesh build of a packed atlas image (uv0 through the pack
// matrix) beside the plain image build of the same sprite. The figures that matter are the
// ratios. Also the mesh build of a 100-icon repeat bar beside a plain loop writing 100 image
// quads into a mesh builder.

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "assets/PackTexture.h"
#include "platform/engine/Player.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/assets/RenderTexture.h"
#include "platform/engine/assets/Shader.h"
#include "platform/engine/assets/Sprite.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Image.h"
#include "ui_widgets/UIAtlas.h"
#include "ui_widgets/UIImage.h"
#include "ui_widgets/UIRepeat.h"
#include "platform/engine/ui/MeshBuilder.h"
#include "ui_widgets/UiWidgetsLibrary.h"

namespace {

using torvex::Ref;
using torvex::Sprite;

constexpr int kSprites = 256;

std::vector<std::string> SpriteNames() {
    std::vector<std::string> names;
    // 7919 shares no factor with 100000, so the 256 numbers are all different and no sprite hides
    // another under the same name. They are also not in ascending order: i = 12 gives 95028, i =
    // 13 gives 102947 % 100000 = 2947.
    for (int i = 0; i < kSprites; ++i) names.push_back("icon_item_" + std::to_string(i * 7919 % 100000));
    return names;
}

// All sprites share one texture and one rectangle and differ only in name. The result keeps the
// order of the names, so sprite k belongs to names[k]; the map baseline pairs them by that index.
std::vector<Ref<Sprite>> MakeSprites(const std::vector<std::string>& names) {
    auto tex = torvex::Texture2D::Create(64, 64);
    std::vector<Ref<Sprite>> sprites;
    for (const auto& n : names) {
        auto s = Sprite::Create(tex, torvex::Rect(0, 0, 16, 16));
        s->SetName(n);
        sprites.push_back(s);
    }
    return sprites;
}

void BM_AtlasGetSprite(benchmark::State& state) {
    torvex::Player player;
    const auto names = SpriteNames();
    auto atlas = torvex::New<vask::UIAtlas>();
    atlas->mSprites = MakeSprites(names);
    // Called by hand once the sprite list is filled, and before the first lookup, so the timed
    // loop works on an atlas that has already been loaded.
    atlas->OnLoaded();
    std::size_t i = 0;
    for (auto _ : state) {
        // The result is held in a Ref, as in the map baseline, so both loops include the cost of
        // producing and releasing a handle. Every name asked for exists, so only successful
        // lookups are measured.
        Ref<Sprite> s = atlas->GetSprite(names[i]);
        benchmark::DoNotOptimize(s);
        // Steps through all the names in turn and wraps from 255 to 0, so the lookups do not keep
        // hitting a single entry. The baseline does the same step, which keeps its cost out of the
        // comparison.
        i = (i + 1) % names.size();
    }
}
BENCHMARK(BM_AtlasGetSprite);

void BM_Baseline_UnorderedMapSprite(benchmark::State& state) {
    torvex::Player player;
    const auto names = SpriteNames();
    const auto sprites = MakeSprites(names);
    std::unordered_map<std::string, Ref<Sprite>> map;
    for (std::size_t k = 0; k < names.size(); ++k) map[names[k]] = sprites[k];
    std::size_t i = 0;
    for (auto _ : state) {
        auto it = map.find(names[i]);
        Ref<Sprite> s = it == map.end() ? Ref<Sprite>() : it->second;
        benchmark::DoNotOptimize(s);
        i = (i + 1) % names.size();
    }
}
BENCHMARK(BM_Baseline_UnorderedMapSprite);

// One image on a screen canvas; each iteration marks its vertices dirty and rebuilds it.
template <typename Setup, typename Target>
void MeshBuild(benchmark::State& state, Setup setup, Target target) {
    torvex::Player player;
    torvex::RenderTexture::SetDeviceAvailable(true);
    // The pack state is static and outlives a run, so it is reset here and again after the loop;
    // one benchmark's packed images do not carry over into the next.
    vask::PackTexture::ResetStatic();
    vask::UiWidgetsLibrary::Register();
    torvex::Screen::SetSize(800, 600);
    auto canvas = torvex::SceneObject::Create("Canvas");
    canvas->AddComponent<torvex::RectTransform>();
    canvas->AddComponent<torvex::Canvas>();
    auto o = torvex::SceneObject::Create("img");
    o->AddComponent<torvex::RectTransform>()->SetParent(canvas->transform(), false);
    o->GetComponent<torvex::RectTransform>()->SetSizeDelta({64, 64});
    auto tex = torvex::Texture2D::Create(64, 64);
    // The sprite covers only part of its texture: 8 to 40 of 64 units on each axis, which is 0.125
    // to 0.625 in texture coordinates rather than the full 0 to 1.
    auto sprite = Sprite::Create(tex, torvex::Rect(8, 8, 32, 32));
    sprite->SetName("icon");
    torvex::Image* img = setup(*o, sprite);
    // The target is asked for only after setup has run, because the repeat bar exists only from
    // then on. A null target means the image that setup returned, so at least one of the two must
    // give a graphic.
    torvex::Graphic* g = target();
    if (!g) g = img;
    // One frame passes before the timing starts, so work left for the new objects' first frame is
    // not counted in the loop.
    player.Frame(0.02f);
    for (auto _ : state) {
        g->SetVerticesDirty();
        g->Rebuild(torvex::CanvasUpdate::PreRender);
        benchmark::ClobberMemory();
    }
    vask::PackTexture::ResetStatic();
    torvex::Screen::Reset();
}

void BM_UIImageMeshBuildPacked(benchmark::State& state) {
    // Declared outside the setup callback, which captures it by reference, so this handle keeps
    // the atlas referenced until MeshBuild has returned.
    Ref<vask::UIAtlas> atlas;
    MeshBuild(state, [&](torvex::SceneObject& o, const Ref<Sprite>& s) -> torvex::Image* {
        atlas = torvex::New<vask::UIAtlas>();
        atlas->mSprites.push_back(s);
        atlas->OnLoaded();
        auto* img = o.AddComponent<vask::UIImage>().Get();
        img->SetSpriteName("icon");
        img->SetAtlas(atlas);
        img->SetPackable(true);
        // Without this check a failed packing would go unnoticed and the benchmark would time an
        // unpacked image under the packed name.
        if (!torvex::Alive(img->packTexture())) throw std::runtime_error("the image was not packed");
        return img;
    }, [] { return static_cast<torvex::Graphic*>(nullptr); });
}
BENCHMARK(BM_UIImageMeshBuildPacked);

void BM_ImageMeshBuildPlain(benchmark::State& state) {
    MeshBuild(state, [](torvex::SceneObject& o, const Ref<Sprite>& s) -> torvex::Image* {
        auto* img = o.AddComponent<torvex::Image>().Get();
        img->SetSprite(s);
        return img;
    }, [] { return static_cast<torvex::Graphic*>(nullptr); });
}
BENCHMARK(BM_ImageMeshBuildPlain);

void BM_RepeatBar100Mesh(benchmark::State& state) {
    Ref<vask::UIAtlas> atlas;
    vask::UIRepeat* bar = nullptr;
    // Setup stores the bar in the captured pointer and returns null, since the bar is not handed
    // over as an Image; the second callback then supplies it as the graphic to rebuild.
    MeshBuild(state, [&](torvex::SceneObject& o, const Ref<Sprite>& s) -> torvex::Image* {
        atlas = torvex::New<vask::UIAtlas>();
        atlas->mSprites.push_back(s);
        atlas->OnLoaded();
        bar = o.AddComponent<vask::UIRepeat>().Get();
        bar->SetAtlas(atlas);
        bar->SetFrontSpriteName("icon");
        bar->SetBackSpriteName("icon");
        // Size 8 and padding 1 correspond to the baseline's quads, 8 wide and placed 9 apart.
        // Front and back use the same sprite, so the count of 60 out of 100 brings in no second
        // texture.
        bar->SetSize({8, 8});
        bar->SetPadding(1);
        bar->SetTotal(100);
        bar->SetCount(60);
        return nullptr;
    }, [&] { return static_cast<torvex::Graphic*>(bar); });
}
BENCHMARK(BM_RepeatBar100Mesh);

void BM_Plain100QuadsBaseline(benchmark::State& state) {
    torvex::MeshBuilder vh;
    const torvex::Rgba8 c(255, 255, 255, 255);
    for (auto _ : state) {
        // The builder is reused across iterations, so it has to be emptied first; otherwise the
        // mesh would grow by 100 quads each time.
        vh.Clear();
        // The quads stand in a row with a gap of 1: the first starts at x = 0, the last at 99 * 9
        // = 891 and ends at 899.
        for (int i = 0; i < 100; ++i) torvex::AddRectQuad(vh, torvex::Rect(static_cast<float>(i) * 9.0f, 0, 8, 8), c, {0, 0, 1, 1});
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Plain100QuadsBaseline);

}  // namespace

BENCHMARK_MAIN();
