// CallLuaFunction.Call with a three-level dotted name ("A.B.C": looked up in the globals at every
// call, called protected with the transform first) beside the same call through a function
// handle held across calls. The target is under 2 µs per call.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../HostStart.h"
#include "lua_components/LuaComponentsLibrary.h"
#include "platform/engine/SceneObject.h"
#include "platform/lua/LuaFunction.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/ScriptLoader.h"
#include "ui_input/CallLuaFunction.h"
#include "ui_input/UiInputLibrary.h"
#include "ui_widgets/UiWidgetsLibrary.h"

namespace {

namespace fs = std::filesystem;

void RegisterLibraries() {
    vask::LuaComponentsLibrary::Register();
    vask::UiWidgetsLibrary::Register();  // it declares the grid's hook that the UI input library fills
    vask::UiInputLibrary::Register();
}

struct Fixture {
    fs::path dir = fs::temp_directory_path() / ("vask_bench_global_call_" + std::to_string(::getpid()));
    bool loaderFirst = (luart::ScriptLoader::Current(), true);
    torvex::Player player;
    luart::LuaState* state = nullptr;
    vask::CallLuaFunction* call = nullptr;

    Fixture() {
        state = benchhost::Start(player, dir, &RegisterLibraries);
        state->DoString("n = 0\nA = { B = { C = function(tr) n = n + 1 end } }", "bench");
        call = torvex::SceneObject::Create("bench")->AddComponent<vask::CallLuaFunction>().Get();
    }
    ~Fixture() { fs::remove_all(dir); }
};

Fixture& F() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_CallLuaFunctionDottedName(benchmark::State& st) {
    Fixture& f = F();
    const std::string name = "A.B.C";
    for (auto _ : st) f.call->Call(name);
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_CallLuaFunctionDottedName);

void BM_HeldFunctionHandleBaseline(benchmark::State& st) {
    Fixture& f = F();
    std::shared_ptr<luart::LuaFunction> fn = f.call->GetLuaFunction("A.B.C");
    torvex::Transform* tr = f.call->transform();
    for (auto _ : st) fn->Invoke(tr);
    st.SetItemsProcessed(st.iterations());
    fn->Dispose();
}
BENCHMARK(BM_HeldFunctionHandleBaseline);

}  // namespace

BENCHMARK_MAIN();
