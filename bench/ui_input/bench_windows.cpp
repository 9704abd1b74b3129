// One global press handed to 10 listening floating windows while the pressed object sits 20
// levels deep (none of them its ancestor, so each walks the whole chain and closes), beside a
// plain ancestor walk of the same depth for each window; and a window publishing its twelve
// settings into its bound table, beside twelve bare lua_rawset calls of the same values.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/UIGlobalEvent.h"
#include "BindState.h"
#include "lua_host/LuaBindCustom.h"
#include "lua_host/LuaBindHooks.h"
#include "lua_host/LuaBinders.h"
#include "lua_host/LuaHostLibrary.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/ValueTypes.h"
#include "ui_input/LuaWin.h"
#include "ui_input/UiInputLibrary.h"

namespace {

using torvex::SceneObject;

constexpr int kWindows = 10;
constexpr int kDepth = 20;

struct Fixture {
    Fixture() {
        benchhost::BindUiInput(state);
        state.DoString(R"(
            function Exit(self) end
            LuaCmp.Init(function(t, c)
                if rawget(t, "__in") then return end
                rawset(t, "__in", true) c.luaTable = t rawset(t, "__in", nil)
            end, nil, nil, nil)
        )", "bench");
        lua_State* L = state.L();
        for (int i = 0; i < kWindows; ++i) {
            auto* w = SceneObject::Create("win")->AddComponent<vask::LuaWin>().Get();
            luart::PushObject(L, w);
            lua_setglobal(L, "w");
            state.DoString("w.luaTable = { Exit = Exit } w.isFloat = true", "bench");
            windows.push_back(w);
        }
        SceneObject* parent = SceneObject::Create("level0").Get();
        for (int i = 1; i < kDepth; ++i) {
            SceneObject* child = SceneObject::Create("level").Get();
            child->transform()->SetParent(parent->transform(), false);
            parent = child;
        }
        pressed = parent;
        data = std::make_shared<torvex::PointerEventData>();
        data->pointerPress = torvex::Ref<SceneObject>(pressed);
    }
    torvex::Player player;
    luart::LuaState state;
    std::vector<vask::LuaWin*> windows;
    SceneObject* pressed = nullptr;
    std::shared_ptr<torvex::PointerEventData> data;
};

Fixture& F() {
    static Fixture f;
    return f;
}

void BM_GlobalPressTenFloatingWindows(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state) vask::UIGlobalEvent::onGlobalPointerDown().Raise(f.data.get());
}
// Each window's walk from the pressed object to the root, comparing with its own transform.
void BM_AncestorWalkTenTimesBaseline(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state) {
        for (vask::LuaWin* w : f.windows) {
            const torvex::Transform* own = w->cachedTransform();
            bool inside = false;
            for (const torvex::Transform* t = f.data->pointerPress.Get()->transform(); t; t = t->parent())
                if (t == own) inside = true;
            benchmark::DoNotOptimize(inside);
        }
    }
}
BENCHMARK(BM_GlobalPressTenFloatingWindows);
BENCHMARK(BM_AncestorWalkTenTimesBaseline);

// The settings written into the bound table again, as at each bind.
void BM_PublishTwelveKeys(benchmark::State& state) {
    Fixture& f = F();
    vask::LuaWin* w = f.windows.front();
    for (auto _ : state) w->OnBindLua();
}
void BM_TwelveBareRawsetsBaseline(benchmark::State& state) {
    Fixture& f = F();
    lua_State* L = f.state.L();
    lua_newtable(L);
    const torvex::Rect rect{};
    for (auto _ : state) {
        const char* bools[] = {"mAutoHide", "mIsFloat", "mFloatLower", "mIsFixed", "mIsBackLayer", "mNoCover"};
        for (const char* k : bools) {
            lua_pushstring(L, k);
            lua_pushboolean(L, 0);
            lua_rawset(L, -3);
        }
        for (const char* k : {"mMutex", "mSort", "mLifeTime", "mSizeStyle"}) {
            lua_pushstring(L, k);
            lua_pushnumber(L, 1);
            lua_rawset(L, -3);
        }
        lua_pushliteral(L, "mRect");
        luart::Push(L, rect);
        lua_rawset(L, -3);
        lua_pushliteral(L, "mAnima");
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}
BENCHMARK(BM_PublishTwelveKeys);
BENCHMARK(BM_TwelveBareRawsetsBaseline);

}  // namespace

BENCHMARK_MAIN();
