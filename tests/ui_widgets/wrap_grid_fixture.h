#pragma once
// A recycling grid on a 200 x 400 scroll view at the canvas centre (its own rect is the
// viewport), a cell template, a holder double that records its calls, scripted drags through
// the handlers on the scroll view's object, and a capture of the log.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/ScrollRect.h"
#include "ui_widgets/UIWrapGrid.h"
#include "widgets_fixture.h"

namespace vask::test {

constexpr float kFrame = 1.0f / 60.0f;

// Records every call; the answers come from the function members when they are set.
struct HolderDouble : IWrapViewHolder {
    std::vector<int32_t> inits;
    std::vector<int32_t> aligns;
    int requests = 0;
    std::function<bool(IWrapView&, torvex::SceneObject*, int32_t)> onInit;
    std::function<bool(IWrapView&)> onRequest;

    bool OnWrapViewInitItem(IWrapView& view, torvex::SceneObject* item, int32_t index) override {
        inits.push_back(index);
        if (item) item->SetName("row " + std::to_string(index));
        return onInit ? onInit(view, item, index) : true;
    }
    void OnWrapViewAlignItem(IWrapView&, int32_t index) override { aligns.push_back(index); }
    bool OnWrapViewRequestCount(IWrapView& view) override {
        ++requests;
        return onRequest ? onRequest(view) : false;
    }
};

class WrapGridTest : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        logId_ = torvex::EngineLog::mainThreadMessage().Subscribe([this](const torvex::LogEntry& e) {
            if (e.type != torvex::LogType::Log) log_.push_back(e.message);
        });
    }
    void TearDown() override {
        torvex::EngineLog::mainThreadMessage().Unsubscribe(logId_);
        WidgetsTest::TearDown();
    }

    // The scroll view, its content and the grid (vertical rows of `cell` by default; no frame
    // run yet). The template is a 200 x `cell` rect.
    void Make(float cell = 100.0f, torvex::Vec2 viewSize = {200, 400}) {
        scroll_ = Box("Scroll", viewSize);
        sr_ = scroll_->AddComponent<torvex::ScrollRect>().Get();
        content_ = Box("Content", {0, 0}, {}, RT(scroll_));
        sr_->SetContent(RT(content_));
        sr_->SetHorizontal(false);
        prefab_ = torvex::SceneObject::Create("Cell");
        auto* cellRt = prefab_->AddComponent<torvex::RectTransform>().Get();
        cellRt->SetSizeDelta({200, cell});
        TopAnchored(cellRt);
        grid_ = scroll_->AddComponent<UIWrapGrid>().Get();
        grid_->mGridHeight = cell;
        grid_->SetItemPrefab(prefab_);
    }
    // Anchored at the content's top centre, so an item's anchored position is its grid position.
    static void TopAnchored(torvex::RectTransform* rt) {
        rt->SetAnchorMin({0.5f, 1.0f});
        rt->SetAnchorMax({0.5f, 1.0f});
    }
    void UseHolder() { grid_->SetHolder(&holder_); }
    // The grid with the holder double, `rows` rows and the first window filled in one frame.
    void MakeFilled(int32_t rows) {
        Make();
        UseHolder();
        grid_->Reset();
        grid_->SetRealCount(rows);
        grid_->addItemPerFrame = -1;
        Frame();
    }
    void Frame(float dt = kFrame) { sp_.Frame(dt); }
    void Frames(int count, float dt = kFrame) { sp_.Frames(count, dt); }
    torvex::RectTransform* Content() const { return RT(content_); }

    // A left-button drag by `delta` (view units) over `frames` frames, released at the end.
    void Drag(torvex::Vec2 delta, int frames, torvex::PointerButton button = torvex::PointerButton::Left) {
        torvex::PointerEventData d;
        d.button = button;
        d.position = {400, 300};
        d.pressPosition = d.position;
        Send(d, &torvex::IBeginDragHandler::OnBeginDrag);
        for (int i = 1; i <= frames; ++i) {
            const float f = static_cast<float>(i) / static_cast<float>(frames);
            d.position = {400 + delta.x * f, 300 + delta.y * f};
            Send(d, &torvex::IDragHandler::OnDrag);
            Frame();
        }
        Send(d, &torvex::IEndDragHandler::OnEndDrag);
    }
    template <class H>
    void Send(torvex::PointerEventData& d, void (H::*fn)(torvex::PointerEventData&)) {
        for (torvex::Component* c : scroll_->components())
            if (auto* h = dynamic_cast<H*>(c)) (h->*fn)(d);
    }
    // Frames until the scroll view rests (at most `limit`).
    void Settle(int limit = 2000) {
        for (int i = 0; i < limit && (sr_->velocity().x != 0.0f || sr_->velocity().y != 0.0f); ++i) Frame();
        Frames(3);
    }
    // The rows whose cells overlap the view (vertical grid of 100-unit rows, 400-unit view).
    std::vector<int32_t> RowsInView() const {
        const float s = Content()->anchoredPosition().y;
        std::vector<int32_t> rows;
        for (int32_t p = std::max(0, static_cast<int32_t>(std::floor(s / 100.0f)));
             p < grid_->realCount() && -100.0f * static_cast<float>(p) > -400.0f - s; ++p)
            rows.push_back(p);
        return rows;
    }
    // Every row in view has a live, shown item that the holder filled for that row and that
    // sits at the row's place.
    void ExpectRowsInViewShown() {
        const auto rows = RowsInView();
        ASSERT_FALSE(rows.empty());
        for (int32_t p : rows) {
            torvex::Ref<torvex::SceneObject> item = grid_->GetItem(p);
            ASSERT_TRUE(item) << "row " << p << " has no item (window end " << grid_->viewEnd() << ")";
            EXPECT_TRUE(item->activeSelf()) << "row " << p;
            EXPECT_EQ(item->name(), "row " + std::to_string(p));
            EXPECT_FLOAT_EQ(RT(item)->anchoredPosition().y, -50.0f - 100.0f * static_cast<float>(p)) << "row " << p;
        }
    }
    bool Logged(const std::string& message) const {
        for (const auto& m : log_)
            if (m == message) return true;
        return false;
    }

    torvex::Ref<torvex::SceneObject> scroll_, content_, prefab_;
    torvex::ScrollRect* sr_ = nullptr;
    UIWrapGrid* grid_ = nullptr;
    HolderDouble holder_;
    std::vector<std::string> log_;
    uint64_t logId_ = 0;
};

}  // namespace vask::test
