#pragma once
// A stepped player with an 800 x 600 screen and a root canvas, and rect objects below it.

#include <gtest/gtest.h>

#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"
#include "platform/engine/ui/Canvas.h"
#include "support/SteppedPlayer.h"

namespace vask::test {

class WidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        torvex::Screen::SetSize(800, 600);
        root_ = torvex::SceneObject::Create("Canvas");
        root_->AddComponent<torvex::RectTransform>();
        root_->AddComponent<torvex::Canvas>();
    }
    void TearDown() override {
        torvex::Time::SetTimeScale(1.0f);
        torvex::Screen::Reset();
    }
    // A rect object below `parent` (the canvas when none), centred on its anchor.
    torvex::Ref<torvex::SceneObject> Box(const char* name, torvex::Vec2 size, torvex::Vec2 position = {},
                                          torvex::Transform* parent = nullptr) {
        auto o = torvex::SceneObject::Create(name);
        auto rt = o->AddComponent<torvex::RectTransform>();
        rt->SetParent(parent ? parent : root_->transform(), false);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(position);
        return o;
    }
    static torvex::RectTransform* RT(const torvex::Ref<torvex::SceneObject>& o) {
        return static_cast<torvex::RectTransform*>(o->transform());
    }

    SteppedPlayer sp_;
    torvex::Ref<torvex::SceneObject> root_;
};

}  // namespace vask::test
