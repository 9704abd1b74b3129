#pragma once
// Shared pieces of the canvas tests: a player per test, a screen size, a root canvas and graphics
// below it.

#include <gtest/gtest.h>

#include "engine/engine_fixture.h"
#include "platform/engine/Input.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasRenderer.h"
#include "platform/engine/ui/Graphic.h"

namespace torvex::test {

class UiTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Screen::SetSize(800, 600);
        root_ = SceneObject::Create("Canvas");
        root_->AddComponent<RectTransform>();
        canvas_ = root_->AddComponent<Canvas>().Get();
    }
    void TearDown() override {
        EngineTest::TearDown();
        Screen::Reset();
    }
    // A child of the canvas with a rect of `size` carrying graphic T.
    template <typename T>
    T* AddGraphic(const char* name, Vec2 size = {100, 50}, Transform* parent = nullptr) {
        auto o = SceneObject::Create(name);
        auto rt = o->AddComponent<RectTransform>();
        rt->SetParent(parent ? parent : root_->transform(), false);
        rt->SetSizeDelta(size);
        return o->AddComponent<T>().Get();
    }

    // The pointer moved, or a mouse button set, through the engine's input; then a frame.
    void MoveTo(Vec2 p) {
        Input::SetMousePosition({p.x, p.y, 0});
        Frame();
    }
    void Button(int b, bool held) {
        Input::SetMouseButton(b, held);
        Frame();
    }

    Ref<SceneObject> root_;
    Canvas* canvas_ = nullptr;
};

}  // namespace torvex::test
