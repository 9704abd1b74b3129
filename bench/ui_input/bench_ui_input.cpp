// 1,000 springs stepped for one frame (dt 1/60 and dt 1) beside the same number of plain
// per-millisecond lerp loops; EaseFunctions.GetValue called from Lua beside a bare registered C
// function of four numbers; a full screen layout beside writing its vectors directly; EF.MoveTo
// with three key/value pairs beside a bare registered C function of the same seven arguments; a
// click (or a press) dispatched to a Lua handler through a button's function slot and name slot
// with 0, 1 and 3 arguments after the table, beside a bare lua_pcall of the same function with
// the same arguments. The figures that matter are the ratios.

#include <benchmark/benchmark.h>

#include <memory>

#include <string>
#include <vector>

#include "lua_host/LuaBindCustom.h"
#include "lua_host/LuaBindHooks.h"
#include "lua_host/LuaBinders.h"
#include "lua_host/LuaHostLibrary.h"
#include "BindState.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/lua/LuaState.h"
#include "platform/engine/RectTransform.h"
#include "platform/tween/Tween.h"
#include "ui_input/LuaButton.h"
#include "ui_input/Motion.h"
#include "ui_input/ScreenAdapt.h"
#include "ui_input/UiInputLibrary.h"

namespace {

constexpr int kSprings = 1'000;

// Only one player can exist at a time: benchmarks with a player of their own first close the
// shared Lua fixture (and its player); the next Lua benchmark makes it again.
void DropLua();

// Far apart, so no spring arrives within a measured frame.
void Springs(benchmark::State& state, float dt) {
    DropLua();
    torvex::Player player;
    std::vector<torvex::Ref<vask::SpringValue>> springs;
    for (int i = 0; i < kSprings; ++i)
        springs.push_back(vask::SpringValue::Begin(torvex::SceneObject::Create("s").Get(), 0.0f, 1e30f, 0.001f,
                                                   nullptr, nullptr));
    player.Frame(dt);
    for (auto _ : state) {
        player.Frame(dt);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSprings);
}
void BM_Springs1000Frame60(benchmark::State& state) { Springs(state, 1.0f / 60.0f); }
void BM_Springs1000Frame1s(benchmark::State& state) { Springs(state, 1.0f); }
BENCHMARK(BM_Springs1000Frame60);
BENCHMARK(BM_Springs1000Frame1s);

void PlainLerps(benchmark::State& state, int steps) {
    std::vector<float> values(kSprings, 0.0f);
    const float f = 0.001f * 0.001f;
    for (auto _ : state) {
        for (float& v : values)
            for (int i = 0; i < steps; ++i) v = v + (1e30f - v) * f;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSprings);
}
void BM_PlainLerps1000Steps17Baseline(benchmark::State& state) { PlainLerps(state, 17); }
void BM_PlainLerps1000Steps1000Baseline(benchmark::State& state) { PlainLerps(state, 1000); }
BENCHMARK(BM_PlainLerps1000Steps17Baseline);
BENCHMARK(BM_PlainLerps1000Steps1000Baseline);

// Reads what EF.MoveTo reads (an object, texts, a vector table, a number, a boolean) and does
// nothing with it.
int BareSeven(lua_State* L) {
    int kinds = 0;
    for (int i = 1; i <= 7; ++i) kinds += lua_type(L, i);
    benchmark::DoNotOptimize(kinds);
    return 0;
}

int BareFour(lua_State* L) {
    const double a = lua_tonumber(L, 1), b = lua_tonumber(L, 2), c = lua_tonumber(L, 3), d = lua_tonumber(L, 4);
    lua_pushnumber(L, b + (c - b) * d + a * 0);
    return 1;
}

struct LuaFixture {
    LuaFixture() {
        benchhost::BindUiInput(state);
        lua_register(state.L(), "BareFour", BareFour);
        lua_register(state.L(), "BareSeven", BareSeven);
        state.DoString(R"(
            local G, E = EaseFunctions.GetValue, EaseFunctions.EaseType.easeOutQuad
            function viaEase(n) local s = 0 for i = 1, n do s = s + G(E, 0, 1, 0.5) end return s end
            local B = BareFour
            function viaBare(n) local s = 0 for i = 1, n do s = s + B(1, 0, 1, 0.5) end return s end
            moved = SceneObject.New("moved")
            local M, S, V = EF.MoveTo, BareSeven, Vec3.New(1, 2, 3)
            function viaMoveTo(n) for i = 1, n do M(moved, "value", V, "seconds", 1, "localspace", true) end end
            function viaBareSeven(n) for i = 1, n do S(moved, "value", V, "seconds", 1, "localspace", true) end end
            screen = {}
            function handler(self, a, b, c) end
            screen.OnHandler = handler
            local cmp = SceneObject.New("screen"):AddComponent("LuaCmp")
            cmp.luaTable = screen
            button = SceneObject.New("button"):AddComponent("LuaButtonCom")
            button.luaCmp = cmp
        )", "bench");
    }
    torvex::Player player;
    luart::LuaState state;
};

std::unique_ptr<LuaFixture>& LuaSlot() {
    static std::unique_ptr<LuaFixture> f;
    return f;
}
LuaFixture& Lua() {
    auto& f = LuaSlot();
    if (!f) f = std::make_unique<LuaFixture>();
    return *f;
}
void DropLua() { LuaSlot().reset(); }

void RunLoop(benchmark::State& state, const char* fn) {
    lua_State* L = Lua().state.L();
    constexpr int kCalls = 1000;
    for (auto _ : state) {
        lua_getglobal(L, fn);
        lua_pushnumber(L, kCalls);
        lua_call(L, 1, 1);
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
void BM_LuaEaseGetValue(benchmark::State& state) { RunLoop(state, "viaEase"); }
void BM_LuaBareFourNumbersBaseline(benchmark::State& state) { RunLoop(state, "viaBare"); }
BENCHMARK(BM_LuaEaseGetValue);
BENCHMARK(BM_LuaBareFourNumbersBaseline);

// Batches of 100 calls; the tweens a batch started are removed outside the timing.
void RunMoveTo(benchmark::State& state, const char* fn) {
    lua_State* L = Lua().state.L();
    constexpr int kCalls = 100;
    auto moved = torvex::SceneObject::Find("moved");
    for (auto _ : state) {
        lua_getglobal(L, fn);
        lua_pushnumber(L, kCalls);
        lua_call(L, 1, 0);
        state.PauseTiming();
        for (const auto& t : moved->GetComponents<tween::Tween>()) torvex::DestroyImmediate(t.Get());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
void BM_LuaEfMoveToThreePairs(benchmark::State& state) { RunMoveTo(state, "viaMoveTo"); }
void BM_LuaBareSevenArgumentsBaseline(benchmark::State& state) { RunMoveTo(state, "viaBareSeven"); }
BENCHMARK(BM_LuaEfMoveToThreePairs);
BENCHMARK(BM_LuaBareSevenArgumentsBaseline);

// The button's handler with `extras` arguments after the table: 0 (a click), 1 (a click with a
// parameter) or 3 (a press: the value, the button as transfer object, the parameter).
void SetUpButton(bool function, int64_t extras) {
    std::string chunk = function ? "button:SetClick(handler) button:SetPress(handler)"
                                 : "button:SetClick('OnHandler') button:SetPress('OnHandler')";
    chunk += extras == 0 ? " button.param = nil button.transfer = false" : " button.param = 1";
    chunk += extras == 3 ? " button.transferSelf = true" : " button.transfer = false";
    Lua().state.DoString(chunk, "bench");
}
void RunButton(benchmark::State& state, bool function) {
    const int64_t extras = state.range(0);
    SetUpButton(function, extras);
    auto* button = torvex::SceneObject::Find("button")->GetComponent<vask::LuaButtonCom>().Get();
    torvex::PointerEventData data;
    for (auto _ : state) {
        if (extras == 3) button->OnPointerDown(data);
        else button->OnPointerClick(data);
    }
}
void BM_LuaButtonFunctionSlot(benchmark::State& state) { RunButton(state, true); }
void BM_LuaButtonNameSlot(benchmark::State& state) { RunButton(state, false); }
// The same function called with lua_pcall and the same arguments, from registry references.
void BM_BareLuaPcallBaseline(benchmark::State& state) {
    const int64_t extras = state.range(0);
    lua_State* L = Lua().state.L();
    auto ref = [L](const char* global) {
        lua_getglobal(L, global);
        return luaL_ref(L, LUA_REGISTRYINDEX);
    };
    const int fn = ref("handler"), table = ref("screen"), button = ref("button");
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
        lua_rawgeti(L, LUA_REGISTRYINDEX, table);
        if (extras == 3) {
            lua_pushboolean(L, 1);
            lua_rawgeti(L, LUA_REGISTRYINDEX, button);
        }
        if (extras >= 1) lua_pushnumber(L, 1);
        if (lua_pcall(L, 1 + static_cast<int>(extras), 0, 0) != 0) lua_pop(L, 1);
    }
    for (int r : {fn, table, button}) luaL_unref(L, LUA_REGISTRYINDEX, r);
}
BENCHMARK(BM_LuaButtonFunctionSlot)->Arg(0)->Arg(1)->Arg(3);
BENCHMARK(BM_LuaButtonNameSlot)->Arg(0)->Arg(1)->Arg(3);
BENCHMARK(BM_BareLuaPcallBaseline)->Arg(0)->Arg(1)->Arg(3);

// One full layout of a screen with all five panels present, beside writing the same twenty
// vectors (four per panel) to the same rect transforms directly.
struct AdaptScreen {
    AdaptScreen() {
        root = torvex::SceneObject::Create("screen");
        root->AddComponent<torvex::RectTransform>();
        root->SetActive(false);
        for (const char* name : {"pnl_top", "pnl_tab", "pnl_show", "pnl_opt", "pnl_root"}) {
            auto child = torvex::SceneObject::Create(name);
            rects.push_back(child->AddComponent<torvex::RectTransform>().Get());
            child->transform()->SetParent(root->transform(), false);
        }
        ui = root->AddComponent<vask::UIAdapt>();
        using Fit = vask::BaseUIAdapt::Fit;
        using SA = vask::BaseUIAdapt::SafeArea;
        ui->mTopStyle = {Fit::Unidirection, SA::Constrained, 100.0f, 60.0f};
        ui->mTabStyle = {Fit::Unidirection, SA::Bottom, 120.0f, 0.0f};
        ui->mOptStyle = {Fit::Unidirection, SA::None, 80.0f, 300.0f};
        ui->mShowStyle = {Fit::Bidirection, SA::None, 0.0f, 0.0f};
        ui->mRootStyle = {Fit::Fixed, SA::None, 1600.0f, 900.0f};
        root->SetActive(true);
    }
    torvex::Player player;
    torvex::Ref<torvex::SceneObject> root;
    std::vector<torvex::RectTransform*> rects;
    torvex::Ref<vask::UIAdapt> ui;
};

void BM_AdaptFullLayout(benchmark::State& state) {
    DropLua();
    AdaptScreen s;
    for (auto _ : state) {
        s.ui->OnScreenRotation(1, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 5);
}
void BM_AdaptDirectWritesBaseline(benchmark::State& state) {
    DropLua();
    AdaptScreen s;
    s.ui->OnScreenRotation(1, false);
    struct Box {
        torvex::Vec2 v[4];
    };
    std::vector<Box> boxes;
    for (auto* rt : s.rects) boxes.push_back({{rt->anchorMin(), rt->anchorMax(), rt->offsetMin(), rt->offsetMax()}});
    for (auto _ : state) {
        for (size_t i = 0; i < s.rects.size(); ++i) {
            torvex::RectTransform* rt = s.rects[i];
            rt->SetAnchorMin(boxes[i].v[0]);
            rt->SetAnchorMax(boxes[i].v[1]);
            rt->SetOffsetMin(boxes[i].v[2]);
            rt->SetOffsetMax(boxes[i].v[3]);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_AdaptFullLayout);
BENCHMARK(BM_AdaptDirectWritesBaseline);

}  // namespace

// The Lua fixture closes before static destruction starts (the host's statics go first then).
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    DropLua();
    benchmark::Shutdown();
    return 0;
}
