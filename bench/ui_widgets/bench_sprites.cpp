// Setting spriteName on 1,000 bundle sprites whose bundle is loaded (each takes its new sprite
// within the call, through its loader and the asset) beside 1,000 direct sprite assignments to
// plain image widgets. The figure that matters is the ratio.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "assets/AssetManager.h"
#include "core/ENV.h"
#include "platform/device/AndroidTool.h"
#include "platform/engine/Application.h"
#include "platform/engine/Player.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/AssetCodec.h"
#include "platform/engine/assets/BundleBuilder.h"
#include "platform/engine/assets/PixelBuffer.h"
#include "platform/engine/assets/Sprite.h"
#include "platform/engine/ui/Image.h"
#include "ui_widgets/UISprite.h"
#include "ui_widgets/UISpriteLoader.h"
#include "ui_widgets/UiWidgetsLibrary.h"

namespace {

// Each iteration of either benchmark gives this many widgets one new sprite.
constexpr int kSprites = 1'000;
namespace fs = std::filesystem;

// Builds a small bundle on disk, points the application paths at it and loads it through the asset
// manager, so that the loop times name changes on a bundle that is already in memory.
void BM_SetSpriteName1000(benchmark::State& state) {
    torvex::Player player;
    device::AndroidTool::Install();
    vask::ENV::Reset();
    const fs::path dir = fs::temp_directory_path() / "vask_bench_sprites";
    fs::create_directories(dir);
    // One 32 x 16 texture holds two 16 x 16 sprites side by side. Both sprite entries refer to the
    // texture by its entry name, "sheet", so the names must stay in step.
    torvex::BundleContents c;
    c.entries.push_back(torvex::AssetCodec::Texture("sheet", torvex::PixelBuffer(32, 16)));
    c.entries.push_back(torvex::AssetCodec::Sprite("star", "sheet", torvex::Rect(0, 0, 16, 16)));
    c.entries.push_back(torvex::AssetCodec::Sprite("moon", "sheet", torvex::Rect(16, 0, 16, 16)));
    const std::string text = "main";
    c.entries.push_back(torvex::AssetCodec::Text("bench_icons", std::vector<std::uint8_t>(text.begin(), text.end())));
    torvex::BundleBuilder::WriteFile(dir / "bench_icons.torvex3d", torvex::BundleBuilder::Build(c, std::nullopt));
    // The bundle file is written and all the paths are set before the catalogue is initialised, so
    // initialisation runs with this directory already in place.
    torvex::Application::SetPackagedFilesPath(dir.string());
    torvex::Application::SetPersistentDataPath((dir / "persistent").string());
    torvex::Application::SetTemporaryCachePath((dir / "cache").string());
    torvex::BuiltinResources::SetRoot((dir / "Resources").string());
    vask::ENV::SetStreamAssetPath(dir.string());
    vask::AssetManager::ResetStatic();
    vask::AssetManager::InitCatalogue();
    vask::UiWidgetsLibrary::Register();
    std::vector<vask::UISprite*> sprites;
    for (int i = 0; i < kSprites; ++i) {
        auto o = torvex::SceneObject::Create("s");
        o->AddComponent<torvex::RectTransform>();
        auto* s = o->AddComponent<vask::UISprite>().Get();
        // Set before the names, so the first load already runs with it. No frame is run between
        // here and the check below, so the sprite has to be present once the names are set.
        s->spriteLoader()->immediate = true;
        s->SetSpriteName("star");
        s->SetAbName("bench_icons");
        sprites.push_back(s);
    }
    // Without this check a failed load would leave the loop timing name changes on sprites that
    // have nothing to show.
    if (!torvex::Alive(sprites.front()->sprite())) {
        state.SkipWithError("the bundle sprites did not load");
        return;
    }
    bool flip = false;
    for (auto _ : state) {
        // The literal becomes a temporary string that the reference keeps alive for the iteration,
        // so one string is built per 1,000 calls. The first pass sets "moon", which differs from
        // the "star" of the set-up, and each later pass switches again.
        const std::string& name = flip ? "star" : "moon";
        for (auto* s : sprites) s->SetSpriteName(name);
        flip = !flip;
        benchmark::ClobberMemory();
    }
    // The flag was turned once more after the last pass, so the test is reversed: true now means
    // the last pass ran with false and set "moon".
    if (sprites.back()->sprite()->name() != (flip ? "moon" : "star")) state.SkipWithError("a sprite was not updated");
    state.SetItemsProcessed(state.iterations() * kSprites);
    // The manager's static state is dropped before the directory holding its bundle is deleted.
    vask::AssetManager::ResetStatic();
    fs::remove_all(dir);
}
BENCHMARK(BM_SetSpriteName1000);

// Takes the same two regions from a texture made in memory, so no bundle, loader or name lookup is
// involved.
void BM_ImageSetSprite1000Baseline(benchmark::State& state) {
    torvex::Player player;
    auto tex = torvex::Texture2D::Create(32, 16);
    auto star = torvex::Sprite::Create(tex, torvex::Rect(0, 0, 16, 16));
    auto moon = torvex::Sprite::Create(tex, torvex::Rect(16, 0, 16, 16));
    std::vector<torvex::Image*> images;
    for (int i = 0; i < kSprites; ++i) {
        auto o = torvex::SceneObject::Create("i");
        o->AddComponent<torvex::RectTransform>();
        images.push_back(o->AddComponent<torvex::Image>().Get());
    }
    bool flip = false;
    for (auto _ : state) {
        // Bound by reference once per pass, so choosing the sprite copies no handle. The two
        // alternate, as the names do above, and each assignment therefore changes the image's
        // sprite.
        const auto& s = flip ? star : moon;
        for (auto* img : images) img->SetSprite(s);
        flip = !flip;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_ImageSetSprite1000Baseline);

}  // namespace

BENCHMARK_MAIN();
