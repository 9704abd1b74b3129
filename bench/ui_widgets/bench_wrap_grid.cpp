// The recycling grid. One frame of a continuous fling over 1,000,000 rows with a ring of 24
// (the scroll view's late step and the grid's step, n = 1 and n = 4 items per line) beside the
// scroll view's late step alone; the counters give the holder calls and the rows paged per
// frame, which stay bounded by the paging, never by the row count. Then Insert and Remove of 1
// and of 10 rows at the window's start, middle and end (each followed by the grid step that
// fills the queued rows) beside Reset() followed by the refill of the whole window.

#include <benchmark/benchmark.h>

#include <memory>

#include "platform/engine/Player.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/ScrollRect.h"
#include "ui_widgets/UIWrapGrid.h"

namespace {

using torvex::Ref;
using torvex::SceneObject;

constexpr int32_t kRows = 1'000'000;
constexpr float kFlingSpeed = 3000.0f;  // units per second along the list
constexpr float kFrame = 1.0f / 60.0f;

struct CountingHolder : vask::IWrapViewHolder {
    int64_t calls = 0;
    bool OnWrapViewInitItem(vask::IWrapView&, SceneObject*, int32_t) override {
        ++calls;
        return true;
    }
    void OnWrapViewAlignItem(vask::IWrapView&, int32_t) override { ++calls; }
    bool OnWrapViewRequestCount(vask::IWrapView&) override {
        ++calls;
        return false;
    }
};

// A 400 x 400 vertical scroll view of 100-unit rows on a canvas; with a grid when `perLine` > 0.
struct Scene {
    torvex::Player player;
    Ref<SceneObject> canvas, view, content, cell;
    torvex::ScrollRect* scroll = nullptr;
    vask::UIWrapGrid* grid = nullptr;
    CountingHolder holder;

    explicit Scene(int32_t perLine, int32_t rows = kRows) {
        torvex::Screen::SetSize(800, 600);
        canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<torvex::RectTransform>();
        canvas->AddComponent<torvex::Canvas>();
        view = SceneObject::Create("List");
        auto* vrt = view->AddComponent<torvex::RectTransform>().Get();
        vrt->SetParent(canvas->transform(), false);
        vrt->SetSizeDelta({400, 400});
        scroll = view->AddComponent<torvex::ScrollRect>().Get();
        scroll->SetHorizontal(false);
        scroll->SetMovementType(torvex::ScrollMovementType::Unrestricted);
        content = SceneObject::Create("Content");
        auto* crt = content->AddComponent<torvex::RectTransform>().Get();
        crt->SetParent(vrt, false);
        crt->SetSizeDelta({0, 100.0f * static_cast<float>(rows)});
        scroll->SetContent(crt);
        if (perLine > 0) {
            cell = SceneObject::Create("Cell");
            cell->AddComponent<torvex::RectTransform>()->SetSizeDelta({100, 100});
            grid = view->AddComponent<vask::UIWrapGrid>().Get();
            grid->mGridWidth = 100;
            grid->mGridHeight = 100;
            grid->mGridCountPerLine = perLine;
            grid->mItemCacheSize = 24;
            grid->addItemPerFrame = -1;
            grid->SetItemPrefab(cell);
            grid->SetHolder(&holder);
            grid->Reset();
            grid->SetRealCount(rows);
        }
        for (int i = 0; i < 3; ++i) player.Frame(kFrame);
    }
    torvex::RectTransform* Content() const { return static_cast<torvex::RectTransform*>(content->transform()); }
    // Keeps the fling going, and brings the content back near the start now and then so float
    // positions stay exact (the grid jumps back once).
    void Fling() {
        scroll->SetVelocity({0, kFlingSpeed});
        if (Content()->anchoredPosition().y > 4.0e6f) Content()->SetAnchoredPosition({0, 0});
    }
};

void BM_GridFlingStep(benchmark::State& state) {
    Scene s(static_cast<int32_t>(state.range(0)));
    const int64_t callsBefore = s.holder.calls;
    const int32_t endBefore = s.grid->viewEnd();
    for (auto _ : state) {
        s.Fling();
        s.scroll->LateUpdate();
        s.grid->Update();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["holderCallsPerFrame"] = static_cast<double>(s.holder.calls - callsBefore) / frames;
    state.counters["rowsPagedPerFrame"] =
        kFlingSpeed * kFrame / 100.0 * static_cast<double>(state.range(0));
    state.counters["viewEndMoved"] = s.grid->viewEnd() - endBefore;
}
BENCHMARK(BM_GridFlingStep)->Arg(1)->Arg(4);

void BM_ScrollLateStepOnly(benchmark::State& state) {
    Scene s(0);
    for (auto _ : state) {
        s.Fling();
        s.scroll->LateUpdate();
    }
}
BENCHMARK(BM_ScrollLateStepOnly);

// The window start, middle and end of a full window of 24 rows scrolled to row 500.
int32_t EditIndex(const vask::UIWrapGrid& g, int64_t where) {
    const int32_t start = g.viewEnd() - g.itemCount();
    return where == 0 ? start : where == 1 ? start + g.itemCount() / 2 : g.viewEnd() - 1;
}

Scene* EditScene() {
    auto* s = new Scene(1, 1000);
    s->Content()->SetAnchoredPosition({0, 50'000});
    for (int i = 0; i < 3; ++i) s->player.Frame(kFrame);
    return s;
}

// Insert then Remove the same rows, each followed by the grid step that fills what they queued.
void BM_GridInsertRemove(benchmark::State& state) {
    std::unique_ptr<Scene> s(EditScene());
    vask::UIWrapGrid& g = *s->grid;
    const int32_t index = EditIndex(g, state.range(0));
    const auto count = static_cast<int32_t>(state.range(1));
    const int64_t callsBefore = s->holder.calls;
    for (auto _ : state) {
        g.Insert(index, count);
        g.Update();
        g.Remove(index, count);
        g.SetWaitTime(0.0f);
        g.Update();
    }
    state.counters["holderCallsPerPair"] =
        static_cast<double>(s->holder.calls - callsBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GridInsertRemove)->ArgsProduct({{0, 1, 2}, {1, 10}});

// Two rounds (one per edit) of Reset() and the refill of the whole window at the same place.
void BM_GridResetRefill(benchmark::State& state) {
    std::unique_ptr<Scene> s(EditScene());
    vask::UIWrapGrid& g = *s->grid;
    const int32_t rows = g.realCount();
    const int64_t callsBefore = s->holder.calls;
    for (auto _ : state) {
        for (int round = 0; round < 2; ++round) {
            g.Reset();
            g.SetRealCount(rows);
            s->Content()->SetAnchoredPosition({0, 50'000});
            g.Update();  // the first rows (a reset starts the window at row 0)
            s->Content()->SetHasChanged(true);
            g.Update();  // the jump to the view's rows: the whole ring
        }
    }
    state.counters["holderCallsPerPair"] =
        static_cast<double>(s->holder.calls - callsBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GridResetRefill);

}  // namespace

BENCHMARK_MAIN();
