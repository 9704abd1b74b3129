// Pointer input through the event system: a press and release dispatched over a canvas of
// 1,000 graphics (ray cast plus events) beside the ray cast's own plain loop of rect tests over
// the same graphics; and a click on a button among 500 graphics (the button's listener runs)
// beside the event system's ray cast alone over that canvas. The figures are the ratios.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/engine/Input.h"
#include "platform/engine/Player.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Selectable.h"

namespace {

using namespace torvex;

// Receives the press of the dispatch benchmark.
class Pressed : public Behaviour, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
public:
    void OnPointerDown(PointerEventData&) override { ++count; }
    void OnPointerUp(PointerEventData&) override { ++count; }
    void OnPointerClick(PointerEventData&) override { ++count; }
    long long count = 0;
};

// A canvas of `n` images in a grid of 40 x 25 pixel cells; the last one made (drawn on top) sits
// at the pressed point.
struct Scene {
    explicit Scene(int n) {
        Screen::SetSize(1280, 720);
        root = SceneObject::Create("Canvas");
        root->AddComponent<RectTransform>();
        root->AddComponent<Canvas>();
        root->AddComponent<GraphicRaycaster>();
        for (int i = 0; i < n; ++i) {
            auto o = SceneObject::Create("img");
            auto rt = o->AddComponent<RectTransform>();
            rt->SetParent(root->transform(), false);
            rt->SetSizeDelta({40, 25});
            rt->SetAnchoredPosition({static_cast<float>((i % 32) * 40 - 620), static_cast<float>((i / 32 % 28) * 25 - 340)});
            images.push_back(o->AddComponent<Image>().Get());
            objects.push_back(o);
        }
        es = SceneObject::Create("EventSystem");
        system = es->AddComponent<EventSystem>().Get();
    }
    Ref<SceneObject> root, es;
    std::vector<Image*> images;
    std::vector<Ref<SceneObject>> objects;
    EventSystem* system = nullptr;
};

void PressAndRelease(EventSystem& es, Vec2 at) {
    Input::SetMousePosition({at.x, at.y, 0});
    Input::SetMouseButton(0, true);
    es.Process();
    Input::SetMouseButton(0, false);
    es.Process();
}

Vec2 CentreOf(Image* img) {
    Vec3 p = img->transform()->position();
    return {p.x, p.y};
}

void BM_PressDispatch1000Graphics(benchmark::State& state) {
    Player player;
    Scene scene(1000);
    auto* target = scene.objects.back()->AddComponent<Pressed>().Get();
    player.Frame(0.02f);
    const Vec2 at = CentreOf(scene.images.back());
    for (auto _ : state) PressAndRelease(*scene.system, at);
    if (target->count == 0) state.SkipWithError("the press reached no handler");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PressDispatch1000Graphics);

void BM_RectTestLoop1000GraphicsBaseline(benchmark::State& state) {
    Player player;
    Scene scene(1000);
    player.Frame(0.02f);
    const Vec2 at = CentreOf(scene.images.back());
    for (auto _ : state) {
        // Press and release each cast once: two passes of rect tests.
        int hits = 0;
        for (int pass = 0; pass < 2; ++pass)
            for (Image* img : scene.images) hits += RectangleContainsScreenPoint(*img->rectTransform(), at, nullptr);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RectTestLoop1000GraphicsBaseline);

void BM_ButtonClick500Graphics(benchmark::State& state) {
    Player player;
    Scene scene(500);
    auto* button = scene.objects.back()->AddComponent<Button>().Get();
    button->SetTargetGraphic(scene.images.back());
    long long clicks = 0;
    button->onClick().AddListener([&clicks](const corelib::Value&) { ++clicks; });
    player.Frame(0.02f);
    const Vec2 at = CentreOf(scene.images.back());
    for (auto _ : state) PressAndRelease(*scene.system, at);
    if (clicks != static_cast<long long>(state.iterations())) state.SkipWithError("a click was lost");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ButtonClick500Graphics);

void BM_RaycastAlone500Graphics(benchmark::State& state) {
    Player player;
    Scene scene(500);
    player.Frame(0.02f);
    const Vec2 at = CentreOf(scene.images.back());
    for (auto _ : state) {
        // The press and the release each cast once.
        auto a = EventSystem::RaycastAll(at);
        auto b = EventSystem::RaycastAll(at);
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RaycastAlone500Graphics);

}  // namespace

BENCHMARK_MAIN();
