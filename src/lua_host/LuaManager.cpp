/*
 * Runs the application's main Lua state: builds it one frame after Start(), drives it from the
 * frame callbacks, forwards engine events to it and tears it down on quit, destruction or the
 * state's own disposal. Native code reaches scripts in two ways: through mSlots, registry
 * references that scripts fill by SetSlot() and CallSlot() invokes, or through functions looked up
 * by full name. MainStateGate serialises entry between threads and is entered again by nested
 * calls, so it has to stay re-entrant. Script failures surface as C++ exceptions, and the
 * runtime's error hook feeds ReportError(), which hands them to a Lua handler on the main thread.
 */
#include "lua_host/LuaManager.h"

#include <atomic>
#include <chrono>
#include <utility>
#include <vector>

#include "core/CoreLog.h"
#include "core/LogRec.h"
#include "core/LuaLocal.h"
#include "core/ScreenEvent.h"
#include "core/ThreadManager.h"
#include "lua_host/HostAssets.h"
#include "lua_host/LuaBindCustom.h"
#include "lua_host/LuaBindHooks.h"
#include "lua_host/LuaBinders.h"
#include "lua_host/LuaConst.h"
#include "lua_host/LuaFileLoader.h"
#include "lua_host/LuaStateThread.h"
#include "lua_host/LuaThreadManagerExtend.h"
#include "lua_host/LuaValueTypeExtend.h"
#include "lua_host/MainStateGate.h"
#include "lua_host/bindings/GeneratedBindings.h"
#include "platform/corelib/Parse.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/lua/EngineWaitHost.h"
#include "platform/lua/Log.h"
#include "platform/lua/NativeModules.h"
#include "platform/lua/ScriptLoader.h"
#include "platform/lua/Stack.h"
#include "util/VLogger.h"

namespace vask {

namespace {

// Injected replacements, kept outside the host so that they can be set before it exists and
// survive its teardown.
struct Hooks {
    LuaManager::Binder valueTypes;
    LuaManager::AssetLoaderFactory assetLoaderFactory;
};

Hooks& H() {
    // Allocated once and not freed, so the hooks stay usable while other statics are destroyed at
    // process exit.
    static Hooks* h = new Hooks();
    return *h;
}

// States whose disposal raised the notification that tore the host down: deleted once their
// Dispose() has returned (at the next start-up or teardown).
std::vector<std::unique_ptr<luart::LuaState>>& Retired() {
    static auto* r = new std::vector<std::unique_ptr<luart::LuaState>>();
    return *r;
}

// Set while a report is made on the main thread.
bool gReporting = false;
// Counts each call of ReportError(), including reports that are later dropped because one is
// already running or no state is open.
std::atomic<uint64_t> gReported{0};
// A run kept a closing main state open.
std::atomic<bool> gRunsLeftBehind{false};

// How long quitting waits for a run that holds the main state.
constexpr std::chrono::milliseconds kQuitWait{2000};

// The guard of a main state left to a run that did not end: nothing else enters it again.
class RefusedEntryGuard final : public luart::EntryGuard {
public:
    // A blocking entry has no result to refuse with, so it throws; TryEnter() refuses by returning
    // false. Leave() has nothing to undo because no entry ever succeeds.
    void Enter() override { throw corelib::InvalidOperationException("the main state was left to a run that did not end"); }
    bool TryEnter() override { return false; }
    void Leave() override {}
};
luart::EntryGuard& RefusedEntries() {
    static auto* guard = new RefusedEntryGuard;
    return *guard;
}

// The script watchdog: a count hook on the main state stops a main-thread entry that has
// not returned within the limit (seconds; 0: off).
std::atomic<double> gScriptTimeout{0.0};
// Once set it stays set: a later entry that returns in time does not clear it.
std::atomic<bool> gScriptTimedOut{false};
// The hook reads the clock once per 1000 VM instructions, so a single long native call is noticed
// only after it has returned to Lua.
constexpr int kHookInstructions = 1000;

// Runs inside the script being watched, which is why raising a Lua error here unwinds that script.
// Entries on other threads are exempt, and a start time of 0 means no main-thread entry is being
// timed.
void TimeoutHook(lua_State* L, lua_Debug*) {
    const double limit = gScriptTimeout.load(std::memory_order_relaxed);
    if (limit <= 0.0 || !torvex::IsMainThread()) return;
    const int64_t since = MainStateGate::Instance().mainEntrySince();
    if (since == 0) return;
    // Time is counted in 100 ns units to match the entry's start: a limit of 5 s becomes 5 * 1e7 =
    // 50,000,000 units, so an entry 49,999,999 units old passes and one of 50,000,000 is stopped.
    const int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count() /
        100;
    if (static_cast<double>(now - since) < limit * 1e7) return;
    gScriptTimedOut.store(true, std::memory_order_release);
    const std::string text = "script did not return within " + luart::NumberText(limit) + " s";
    luaL_error(L, "%s", text.c_str());
}

// Being noexcept lets destructors call it during unwinding: a failed release is logged and does
// not replace the exception in flight. With a generation given, that number is passed on to
// Dispose(); without one the plain overload is used.
void DisposeQuietly(const std::shared_ptr<luart::LuaFunction>& fn, std::optional<int> generation) noexcept {
    try {
        // The release waits for a collect while another thread is inside the state.
        if (generation) fn->Dispose(*generation);
        else fn->Dispose();
    } catch (...) {
        torvex::EngineLog::Exception(std::current_exception());
    }
}

// Disposes a name-cached handle when the call that fetched it ends, however it ends.
struct DisposeOnExit {
    // A reference, so the destructor releases whatever the variable holds at scope end, and
    // nothing if it is null.
    std::shared_ptr<luart::LuaFunction>& fn;
    ~DisposeOnExit() {
        if (fn) DisposeQuietly(fn, std::nullopt);
    }
};

// Returns false when no state is open or the name resolves to nothing, and true once the function
// has returned; an error in the call itself propagates. The gate is declared before the handle and
// its disposer, and locals are destroyed in reverse order, so the handle is released while the
// state is still held.
template <class... A>
bool CallNamed(const std::string& fullName, const A&... args) {
    if (!LuaManager::isStart()) return false;
    MainStateGate::Guard gate;
    std::shared_ptr<luart::LuaFunction> fn;
    if (!LuaManager::GetFunction(fullName, fn)) return false;
    DisposeOnExit dispose{fn};
    fn->Invoke(args...);
    return true;
}

// Takes the handle by value: the coroutine frame keeps it alive across the yield, after the
// caller's reference may be gone.
torvex::Routine DisposeNextFrame(std::shared_ptr<luart::LuaFunction> fn, std::optional<int> generation) {
    co_yield nullptr;
    DisposeQuietly(fn, generation);
}

}  // namespace

const char* LuaManager::SlotName(Slot slot) {
    // Indexed directly by Slot, so the order of the names must follow the enum; a value outside 0
    // to kSlotCount - 1 yields an empty name.
    static const char* const names[kSlotCount] = {
        "DoString",   "OnLocal",       "OnPressEscape",   "OnFocus",          "OnPause",
        "OnMemoryWarning", "OnSceneLoaded", "OnActiveSceneChanged", "OnHandleError", "OnTopError",
        "OnScreenResize", "OnScreenRotation", "OnDeviceRotation", "OnDispose", "OnQuit"};
    return slot >= 0 && slot < kSlotCount ? names[slot] : "";
}

LuaManager::LuaManager() {
    RegisterMethod("OnMemoryWarning", std::function<void(const std::string&)>(
                                          [this](const std::string& level) { OnMemoryWarning(level); }));
}

LuaManager::~LuaManager() = default;

// Read once, in StartUpSteps(), so a registration set after that affects only a later start-up.
void LuaManager::SetValueTypeRegistration(Binder registration) { H().valueTypes = std::move(registration); }

void LuaManager::SetAssetLoaderFactory(AssetLoaderFactory factory) { H().assetLoaderFactory = std::move(factory); }

// ---- host operations ----------------------------------------------------------------------

luart::LuaState* LuaManager::mainState() {
    LuaManager* host = _Instance.Get();
    return host ? host->mLuaState.get() : nullptr;
}

// Tests only that the state is open, not that start-up has finished, so it can already be true
// while the entry script is running.
bool LuaManager::isStart() {
    luart::LuaState* state = mainState();
    return state && state->IsOpen();
}

bool LuaManager::GetFunction(const std::string& fullName, std::shared_ptr<luart::LuaFunction>& luafunc) {
    // The parameter is both input and output: a handle that is still alive is kept without a
    // lookup, which lets callers cache it. A dead one is dropped first, so a false result leaves
    // the caller with null.
    if (luafunc && luafunc->IsAlive()) return true;
    luafunc = nullptr;
    if (!isStart()) return false;
    MainStateGate::Guard gate;
    // Checked again because the state may have been closed by another thread while this one waited
    // for the gate.
    luart::LuaState* state = mainState();
    if (!state || !state->IsOpen()) return false;
    luafunc = state->GetFunction(fullName, false);
    return luafunc != nullptr;
}

bool LuaManager::CallFunction(const std::string& fullName) { return CallNamed(fullName); }
bool LuaManager::CallFunction(const std::string& fullName, const std::string& param) {
    return CallNamed(fullName, param);
}
bool LuaManager::CallFunction(const std::string& fullName, int32_t param) { return CallNamed(fullName, param); }

void LuaManager::SafeDisposeFunction(const std::shared_ptr<luart::LuaFunction>& luafunc) {
    LuaManager* host = _Instance.Get();
    if (!luafunc || !host) return;
    // A function that is executing must not lose its handle under itself, so the release moves to
    // a routine that yields once. If that routine cannot be started, the condition fails and the
    // handle is released at once instead of leaking.
    if (luafunc->IsInCall() && host->Routines()->StartRoutine(DisposeNextFrame(luafunc, std::nullopt)).Valid())
        return;
    DisposeQuietly(luafunc, std::nullopt);
}

void LuaManager::SafeDisposeFunction(const std::shared_ptr<luart::LuaFunction>& luafunc, int generation) {
    LuaManager* host = _Instance.Get();
    if (!luafunc || !host) return;
    if (luafunc->IsInCall() && host->Routines()->StartRoutine(DisposeNextFrame(luafunc, generation)).Valid())
        return;
    DisposeQuietly(luafunc, generation);
}

void LuaManager::DoString(const std::string& chunk, const std::string& name) {
    // The chunk is not compiled here: it goes to the Lua function in slot kDoString, which decides
    // how to run it.
    if (LuaManager* host = _Instance.Get()) host->CallFunction(kDoString, chunk, name);
}

void LuaManager::HandleError(const std::string& content, int32_t code) {
    if (LuaManager* host = _Instance.Get()) host->CallFunction(kOnHandleError, content, code);
}

std::string LuaManager::GetLocal(const std::string& key) {
    LuaManager* host = _Instance.Get();
    // Every fallback returns the key itself, so a caller gets displayable text even before scripts
    // have installed a translator. Slot values below 1 mean empty, since the references stored
    // from luaL_ref() for functions are positive.
    if (!host || !host->mLuaState || !host->mLuaState->IsOpen() || host->mSlots[kOnLocal] < 1) return key;
    MainStateGate::Guard gate;
    lua_State* L = host->mLuaState->EntryL();
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, host->mSlots[kOnLocal]);
    lua_pushlstring(L, key.data(), key.size());
    if (lua_pcall(L, 1, 1, 0) != 0) luart::ThrowCallError(L, top);
    std::string result = key;
    // The type is tested before conversion because lua_tolstring() would also accept a number: a
    // handler returning 42 gives back the key, not "42".
    if (lua_gettop(L) > top && lua_type(L, top + 1) == LUA_TSTRING) {
        size_t len = 0;
        const char* s = lua_tolstring(L, top + 1, &len);
        // Copied with its length before the stack is reset: the pointer is valid only while the
        // value stays on the stack, and the text may contain zero bytes.
        result.assign(s, len);
    }
    lua_settop(L, top);
    return result;
}

// ---- instance ----------------------------------------------------------------------------

void LuaManager::GC() {
    if (!mLuaState || !mLuaState->IsOpen()) return;
    MainStateGate::Guard gate;
    // Collect() comes first, so handle releases that were waiting for a collect are carried out
    // before the full pass looks for garbage.
    mLuaState->Collect();
    mLuaState->FullCollect();
}

void LuaManager::OnMemoryWarning(const std::string& level) {
    torvex::EngineLog::Warning("receive memory warning level = " + level);
    int32_t n = 0;
    // Text that is not a number counts as level 0; "80" gives 80, which goes both to the asset
    // release and to the script.
    if (!corelib::TryParseInt32(level, n)) n = 0;
    HostAssets::ReleaseAsset(n);
    CallFunction(kOnMemoryWarning, n);
}

void LuaManager::OnReleaseAsset(int32_t level) {
    // Levels under 50 leave the Lua heap alone: 49 returns here, 50 runs a full collection.
    if (!mLuaState || !mLuaState->IsOpen() || level < 50) return;
    GC();
}

void LuaManager::CallFunction(Slot slot) {
    CallSlot(slot, 0, [](lua_State*) {});
}

// Calls the function in a slot with arguments that the callback pushes; it must push exactly nargs
// values, or lua_pcall() would take the wrong stack entry for the function. An empty slot or a
// closed state makes the call a silent no-op, so callers need not check whether a script has
// registered a handler.
void LuaManager::CallSlot(Slot slot, int nargs, const std::function<void(lua_State*)>& push) {
    const int32_t ref = mSlots[slot];
    if (ref < 1 || !mLuaState || !mLuaState->IsOpen()) return;
    MainStateGate::Guard gate;
    lua_State* L = mLuaState->EntryL();
    const int top = lua_gettop(L);
    // The traceback handler must lie below the function and its arguments. With top = 3 it sits at
    // index 4, the function at 5 and the arguments from 6; the call consumes 5 and up, and the
    // final settop removes 4.
    mLuaState->Context()->PushTraceback(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    push(L);
    if (lua_pcall(L, nargs, 0, top + 1) != 0) luart::ThrowCallError(L, top);
    lua_settop(L, top);
}

// Nil or a missing argument clears the slot and a function replaces it. Any other type is refused
// before anything changes, so the previous handler stays in place.
bool LuaManager::SetSlot(lua_State* L, Slot slot, int idx) {
    const int type = lua_type(L, idx);
    if (type != LUA_TNIL && type != LUA_TNONE && type != LUA_TFUNCTION) return false;
    // The old registry reference is freed first, otherwise each reassignment would keep the
    // replaced function alive.
    if (mSlots[slot] > 0) luaL_unref(L, LUA_REGISTRYINDEX, mSlots[slot]);
    mSlots[slot] = 0;
    if (type == LUA_TFUNCTION) {
        // luaL_ref() pops what it stores, so a copy is pushed and the caller's stack keeps its
        // layout.
        lua_pushvalue(L, idx);
        mSlots[slot] = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    if (slot == kOnScreenRotation || slot == kOnDeviceRotation) SubscribeRotation(slot);
    return true;
}

void LuaManager::SubscribeRotation(Slot slot) {
    if (slot == kOnScreenRotation) {
        auto handler = ScreenEvent::RotationListener::Bind(this, &LuaManager::OnScreenRotation);
        // Removing before adding keeps a single subscription however often the script reassigns
        // the handler. With an empty slot only the removal takes effect, and Teardown() relies on
        // that to unsubscribe.
        ScreenEvent::RemoveOnRotation(handler);
        if (mSlots[slot] > 0) ScreenEvent::AddOnRotation(handler);
    } else {
        auto handler = ScreenEvent::RotationListener::Bind(this, &LuaManager::OnDeviceRotation);
        ScreenEvent::RemoveOnDeviceRotation(handler);
        if (mSlots[slot] > 0) ScreenEvent::AddOnDeviceRotation(handler);
    }
}

torvex::Ref<torvex::Component> LuaManager::assetLoader() {
    // Created on first use and again if the component has since been destroyed. Without a factory
    // or a scene object the result may be an empty reference, so callers have to check it.
    if (!torvex::Alive(mAssetLoader) && H().assetLoaderFactory && sceneObject())
        mAssetLoader = H().assetLoaderFactory(*sceneObject());
    return mAssetLoader;
}

void LuaManager::OnScreenResize() { CallFunction(kOnScreenResize); }
void LuaManager::OnScreenRotation(int orientation) { CallFunction(kOnScreenRotation, orientation); }
void LuaManager::OnDeviceRotation(int orientation) { CallFunction(kOnDeviceRotation, orientation); }

// ---- start-up ------------------------------------------------------------------------------

void LuaManager::Awake() {
    // Both sinks are installed before the state exists, so errors and log lines from its
    // construction already reach the host.
    luart::SetErrorReportHook(&LuaManager::ReportError);
    luart::SetLogSink([](luart::LogLevel level, const std::string& text) {
        switch (level) {
            case luart::LogLevel::Warning: torvex::EngineLog::Warning(text); break;
            case luart::LogLevel::Error: torvex::EngineLog::Error(text); break;
            default: torvex::EngineLog::Info(text); break;
        }
    });
    CoreModule<LuaManager>::Awake();
}

void LuaManager::Start() { StartRoutine(StartUp()); }

torvex::Routine LuaManager::StartUp() {
    co_yield nullptr;
    try {
        // Success and failure are recorded in separate flags: with neither set, start-up is still
        // pending or running. A failure is rethrown after it is recorded, so the routine's owner
        // still sees it.
        StartUpSteps();
    } catch (...) {
        mStartUpFailed = true;
        throw;
    }
    mStartUpDone = true;
}

void LuaManager::StartUpSteps() {
    // Held for the whole start-up, so no other thread can enter a state that is only partly bound.
    MainStateGate::Guard gate;
    Retired().clear();
    LuaStateThread::SetGlobalsHook(&LuaManager::PushGlobl);
    {
        // Callbacks stored outside the host capture a Ref instead of a raw this: Get() gives null
        // once the host is gone, and a late call then does nothing.
        torvex::Ref<LuaManager> self(this);
        LuaThreadManagerExtend::SetBeatSwitch([self](bool on) {
            if (LuaManager* host = self.Get()) host->SetEnabled(on);
        });
    }
    LuaFileLoader::Create();
    mLuaState = std::make_unique<luart::LuaState>();
    MainStateGate::GuardEntriesOf(*mLuaState);
    LuaStateThread::OpenMainCalls();
    if (gScriptTimeout.load() > 0.0) {
        // Count hooks are not called from compiled traces: the watched state is interpreted.
        luaJIT_setmode(mLuaState->L(), 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
        lua_sethook(mLuaState->L(), TimeoutHook, LUA_MASKCOUNT, kHookInstructions);
        MainStateGate::Instance().TimeMainEntries();
    }
    // Scripts come from the data stores and the configured search paths only, never from
    // the default package paths of the VM.
    if (auto loader = luart::ScriptLoader::Current()) {
        loader->ClearSearchPaths();
        for (const std::string& pattern : LuaConst::SearchPaths()) loader->AddSearchPath(pattern);
    }
    luart::LuaState& state = *mLuaState;
    torvex::Ref<LuaManager> self(this);
    // Covers a disposal that starts at the state and not at the host. Teardown() then finds the
    // state already closed and must not delete it, because its Dispose() is still on the call
    // stack.
    mDestroyListener = state.AddDestroyListener([self] {
        if (LuaManager* host = self.Get()) host->Teardown(false);
    });
    OnLoadLibs(state);
    // OnLoadLibs() leaves at least the _LOADED table on the stack; binding starts from an empty
    // one.
    state.LuaSetTop(0);
    OnBind(state);
    PushGlobl(state.L());
    state.Start();
    if (H().valueTypes) H().valueTypes(state);
    else LuaValueTypeExtend::Register(state);
    // The value-type tables are the bootstrap's; their native members join them after it ran.
    try {
        // A std::exception from these members is logged and start-up continues without the rest of
        // them; anything else aborts start-up.
        RegisterValueTypeBindings(state);
    } catch (const std::exception& e) {
        util::VLogger::LogError(util::VLogger::FailureText(e));
    }
    {
        lua_State* L = state.L();
        luart::PushObject(L, this, typeid(LuaManager));
        lua_setglobal(L, "LUA_M");
    }
    LuaLocal::SetScriptCall([](const std::string& key) -> std::optional<std::string> {
        // An empty optional tells the caller that no script could be asked, a distinction
        // GetLocal() cannot make because it answers with the key.
        if (!isStart()) return std::nullopt;
        return GetLocal(key);
    });
    LuaLocal::Attach();
    mLocalHooked = true;
    // Runs once libraries, bindings and globals are in place, since the entry script may use them
    // all. The scene, resize and release subscriptions follow it, so if it throws they are not
    // made, and Teardown() skips them by their zero or false markers.
    state.DoFile(LUA_Entry);

    mSceneLoadedSub = torvex::SceneManager::sceneLoaded().Subscribe([self](const torvex::Scene& scene) {
        if (LuaManager* host = self.Get()) host->CallFunction(kOnSceneLoaded, scene.name);
    });
    mActiveSceneSub = torvex::SceneManager::activeSceneChanged().Subscribe(
        [self](const torvex::Scene& from, const torvex::Scene& to) {
            if (LuaManager* host = self.Get()) host->CallFunction(kOnActiveSceneChanged, from.name, to.name);
        });
    ScreenEvent::AddOnResize(ScreenEvent::ResizeListener::Bind(this, &LuaManager::OnScreenResize));
    mResizeSub = true;
    mReleaseSub = HostAssets::AddReleaseListener([self](int32_t level) {
        if (LuaManager* host = self.Get()) host->OnReleaseAsset(level);
    });
}

torvex::ScriptComponent* LuaManager::Routines() {
    // The owner is added on demand and replaced if it has died, but not once the host is
    // destroyed, when a new component would be left behind.
    if (!torvex::Alive(mRoutines) && sceneObject() && !IsDestroyed())
        mRoutines = sceneObject()->AddComponent<LuaHostRoutines>();
    // Without an object to carry it, the host owns its routines itself.
    return torvex::Alive(mRoutines) ? static_cast<torvex::ScriptComponent*>(mRoutines.Get()) : this;
}

void LuaManager::OnLoadLibs(luart::LuaState& state) {
    state.OpenLib(luart::OpenPbModule);
    state.OpenLib(luart::OpenStructModule);
    state.OpenLib(luaopen_lpeg);
    // require() looks in _LOADED first, so storing the two modules there makes them available by
    // name without a loader. Each OpenLib() leaves its module on top of the table, hence the index
    // -2; LuaSetField() pops the module and leaves the table for the next one.
    state.LuaGetField(LUA_REGISTRYINDEX, "_LOADED");
    state.OpenLib(luaopen_cjson);
    state.LuaSetField(-2, "cjson");
    state.OpenLib(luaopen_cjson_safe);
    state.LuaSetField(-2, "cjson.safe");
}

void LuaManager::OnBind(luart::LuaState& state) {
    LuaBindHooks::CheckDeclared();
    LuaBindCustom::Bind(state);
    // A failing binder is logged and start-up goes on.
    LuaBinders::RunAll(state);
    // Script waits run as routines of the component returned by Routines(), which is why stopping
    // that component's routines in Teardown() ends them.
    luart::RegisterWaitFunctions(state, std::make_shared<luart::EngineWaitHost>(
                                            torvex::Ref<torvex::ScriptComponent>(Routines()), state.Context()->Link()));
}

// ---- beat ----------------------------------------------------------------------------------

void LuaManager::ThrowException() {
    // Expects a failed phase to have left two values, with the error text on top. The text is
    // copied before both are popped, since the pop may let Lua free it; a value without text gives
    // an empty message.
    lua_State* L = mLuaState->L();
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    std::string text = s ? std::string(s, len) : std::string();
    lua_pop(L, 2);
    // Looked up before the text is moved into the exception; it restores the C++ exception behind
    // a Lua error, if there was one.
    std::exception_ptr cause = luart::TakeNativeCause(text);
    throw luart::LuaException(std::move(text), std::move(cause));
}

// The beats skip a frame while a pool-thread run holds the main state. Each phase enters the
// state once; its beat, Escape call and release run inside that entry.
void LuaManager::Update() {
    if (!mLuaState || !mLuaState->IsOpen()) return;
    luart::LuaState::PhaseEntry phase(*mLuaState);
    if (!phase) return;
    lua_State* L = mLuaState->L();
    // Taken before the beat, because a successful beat leaves one value. With top = 3 that value
    // is at 4: normally the pop at the end removes it, and if the Escape handler throws, settop(3)
    // does.
    const int top = lua_gettop(L);
    if (phase.Update(torvex::Time::deltaTime(), torvex::Time::unscaledDeltaTime())) ThrowException();
    if (torvex::Input::GetKeyDown(torvex::KeyCode::Escape)) {
        try {
            CallFunction(kOnPressEscape);
        } catch (...) {
            lua_settop(L, top);
            throw;
        }
    }
    lua_pop(L, 1);
    phase.Collect();
}

void LuaManager::LateUpdate() {
    if (!mLuaState || !mLuaState->IsOpen()) return;
    luart::LuaState::PhaseEntry phase(*mLuaState);
    if (!phase) return;
    // As in Update(), a failed beat leaves two values for ThrowException() and a successful one
    // leaves a single value to pop. A failure also skips the collection step of this frame.
    if (phase.LateUpdate()) ThrowException();
    phase.StepCollect();
    lua_pop(mLuaState->L(), 1);
}

void LuaManager::FixedUpdate() {
    if (!mLuaState || !mLuaState->IsOpen()) return;
    luart::LuaState::PhaseEntry phase(*mLuaState);
    if (!phase) return;
    if (phase.FixedUpdate(torvex::Time::fixedDeltaTime())) ThrowException();
    lua_pop(mLuaState->L(), 1);
}

// ---- application events and teardown -----------------------------------------------------

void LuaManager::OnApplicationFocus(bool focused) { CallFunction(kOnFocus, focused); }
void LuaManager::OnApplicationPause(bool paused) { CallFunction(kOnPause, paused); }

void LuaManager::OnApplicationQuit() {
    LogRec::Stop();
    // A run that holds the main state and never returns must not keep the process from
    // quitting: after a bounded wait the Lua side of the quit is skipped.
    MainStateGate& gate = MainStateGate::Instance();
    // When EnterFor() succeeds the entry is kept, so OnQuit and the teardown run without waiting
    // for the gate again. When it times out, the second argument false tells Teardown() not to
    // touch the state.
    if (mLuaState && mLuaState->IsOpen() && !gate.EnterFor(kQuitWait)) {
        const std::string runs = LuaThreadManagerExtend::RunningRuns();
        torvex::EngineLog::Error("LuaManager: at quit the main state is still held by " +
                                 (runs.empty() ? std::string("another thread") : "the ThreadManager.Run " + runs) +
                                 " after 2 s; the Lua quit steps are skipped");
        Teardown(false, false);
        return;
    }
    // Gives back the entry made by EnterFor(). The flag is computed now because Teardown() removes
    // the state, and testing it at scope end would leave the gate held.
    struct Leave {
        bool entered;
        ~Leave() {
            if (entered) MainStateGate::Instance().Leave();
        }
    } leave{mLuaState && mLuaState->IsOpen()};
    try {
        // A failing OnQuit handler does not prevent the teardown; its error is passed on
        // afterwards.
        CallFunction(kOnQuit);
    } catch (...) {
        Teardown(false);
        throw;
    }
    Teardown(false);
}

void LuaManager::OnDestroy() { Teardown(true); }

// Can run more than once, for instance at quit and again when the object it destroyed reports
// OnDestroy(), so each step clears its marker and a second pass finds nothing to undo. With
// fromDestroy the component is already going and is not destroyed again; with luaSide false the
// state is left alone.
void LuaManager::Teardown(bool fromDestroy, bool luaSide) {
    CoreModule<LuaManager>::OnDestroy();

    if (mSceneLoadedSub) torvex::SceneManager::sceneLoaded().Unsubscribe(mSceneLoadedSub);
    if (mActiveSceneSub) torvex::SceneManager::activeSceneChanged().Unsubscribe(mActiveSceneSub);
    mSceneLoadedSub = mActiveSceneSub = 0;
    if (mResizeSub) ScreenEvent::RemoveOnResize(ScreenEvent::ResizeListener::Bind(this, &LuaManager::OnScreenResize));
    mResizeSub = false;
    if (mReleaseSub) HostAssets::RemoveReleaseListener(mReleaseSub);
    mReleaseSub = 0;
    if (mLocalHooked) {
        LuaLocal::Detach();
        LuaLocal::SetScriptCall(nullptr);
        mLocalHooked = false;
    }
    // Remembered now because the slots are emptied before the rotation listeners are removed.
    const bool hadRotation = mSlots[kOnScreenRotation] > 0;
    const bool hadDeviceRotation = mSlots[kOnDeviceRotation] > 0;

    // Workers waiting for the main state are answered (refused) and closed before it goes.
    if (mLuaState) LuaStateThread::CloseMainCalls(kQuitWait);

    if (mLuaState && !luaSide) {
        // A run still executes in the state: it stays open, untouched, and refuses entries.
        mLuaState->Context()->Link()->SetEntryGuard(&RefusedEntries());
        // Without this, a later disposal of the state would call Teardown() again.
        mLuaState->RemoveDestroyListener(mDestroyListener);
        Retired().push_back(std::move(mLuaState));
        gRunsLeftBehind.store(true, std::memory_order_release);
    } else if (mLuaState) {
        MainStateGate::Guard gate;
        if (mLuaState->IsOpen()) {
            try {
                // Only the dispose handler stays callable, so nothing it triggers can reach
                // another script callback. Clear empties its slot too, even if the call throws.
                // The references are not freed one by one, because the registry goes with the
                // state.
                const int32_t onDispose = mSlots[kOnDispose];
                mSlots.fill(0);
                mLuaState->RemoveDestroyListener(mDestroyListener);
                mSlots[kOnDispose] = onDispose;
                struct Clear {
                    std::array<int32_t, kSlotCount>& slots;
                    ~Clear() { slots.fill(0); }
                } clear{mSlots};
                CallFunction(kOnDispose);
            } catch (...) {
                torvex::EngineLog::Exception(std::current_exception());
            }
        }
        // Taken out of the member first, so isStart() is false during the disposal and code called
        // from it finds no state to enter.
        std::unique_ptr<luart::LuaState> state = std::move(mLuaState);
        const bool notifying = !state->IsOpen();  // torn down by the state's own disposal
        // A run on a pool thread that still uses the state keeps it open.
        if (!notifying && !LuaThreadManagerExtend::StopRuns(kQuitWait.count() * 10'000)) {
            // StopRuns() was given 2000 ms * 10,000 = 20,000,000 units of 100 ns, that is 2 s, for
            // the runs to end.
            torvex::EngineLog::Error("LuaManager: the ThreadManager.Run " + LuaThreadManagerExtend::RunningRuns() +
                                     " still uses the main state; it stays open");
            state->Context()->Link()->SetEntryGuard(&RefusedEntries());
            state->RemoveDestroyListener(mDestroyListener);
            // Keeps the object allocated, because the run still works with its memory.
            Retired().push_back(std::move(state));
            gRunsLeftBehind.store(true, std::memory_order_release);
        } else {
            try {
                state->Dispose();
            } catch (...) {
                torvex::EngineLog::Exception(std::current_exception());
            }
            // In the notifying case this code was called from the state's own Dispose(), so
            // letting the pointer destroy it here would delete an object whose method is still
            // executing.
            if (notifying) Retired().push_back(std::move(state));
            else Retired().clear();
        }
    }
    mSlots.fill(0);
    // The slots are all 0 by now, so these calls only remove the listeners.
    if (hadRotation) SubscribeRotation(kOnScreenRotation);
    if (hadDeviceRotation) SubscribeRotation(kOnDeviceRotation);

    // The pending waits end with the host.
    if (torvex::Alive(mRoutines)) {
        mRoutines->StopAllRoutines();
        torvex::Destroy(mRoutines.Get());
    }
    // The object goes when it carries fewer than 3 components besides the routine owner.
    if (!fromDestroy && !IsDestroyed()) {
        torvex::SceneObject* obj = sceneObject();
        // With four components and the routine owner still alive, others is 3 and only this
        // component is destroyed; with three it is 2 and the whole object goes.
        const int others = obj ? obj->componentCount() - (torvex::Alive(mRoutines) ? 1 : 0) : 0;
        if (obj && others < 3) torvex::Destroy(obj);
        else torvex::Destroy(this);
    }
    // Cleared last, since the count above still reads it.
    mRoutines = nullptr;
}

// ---- quitting ------------------------------------------------------------------------------

void LuaManager::SetScriptTimeout(double seconds) { gScriptTimeout.store(seconds > 0.0 ? seconds : 0.0); }
bool LuaManager::ScriptTimedOut() { return gScriptTimedOut.load(std::memory_order_acquire); }
uint64_t LuaManager::ReportedErrors() { return gReported.load(std::memory_order_relaxed); }
bool LuaManager::RunsLeftBehind() { return gRunsLeftBehind.load(std::memory_order_acquire); }

// ---- error reports -------------------------------------------------------------------------

void LuaManager::ReportError(const std::string& message, const std::string& stack) {
    gReported.fetch_add(1, std::memory_order_relaxed);
    if (!torvex::IsMainThread()) {
        // The strings are captured by copy, because the caller's references may be gone when the
        // main thread gets to the report.
        ThreadManager::RunOnMainThreadAsync(
            [message, stack](const ThreadManager::Args&) -> corelib::Value {
                ReportOnMain(message, stack);
                return {};
            },
            {});
        return;
    }
    ReportOnMain(message, stack);
}

void LuaManager::ReportOnMain(const std::string& message, const std::string& stack) {
    // An error raised by the handler itself would come back here, and the flag drops it instead of
    // recursing. A plain bool is enough because only the main thread reaches this code.
    if (gReporting || !isStart()) return;
    MainStateGate::Guard gate;
    std::shared_ptr<luart::LuaFunction> fn;
    if (!GetFunction("Game.OnCatchLuaException", fn)) return;
    gReporting = true;
    // Declared after the gate, so the flag is reset and the handle released while the state is
    // still held, even if the handler throws.
    struct End {
        std::shared_ptr<luart::LuaFunction>& fn;
        ~End() {
            gReporting = false;
            DisposeQuietly(fn, std::nullopt);
        }
    } end{fn};
    fn->Invoke(message, stack);
}

}  // namespace vask
