#pragma once
// The Lua host: the module that owns the game's main Lua state. One frame after it is created
// it opens the state, loads the native modules, binds the classes, sets the globals and runs
// the entry script "entry"; it beats the runtime in the three per-frame phases, forwards the
// application, scene, screen and memory events to the callback slots the scripts set on
// LUA_M, reports every Lua error to Game.OnCatchLuaException, and tears the state down at quit.
// Everything here runs on the main thread unless a comment says otherwise.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/CoreModule.h"
#include "platform/engine/Routine.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/LuaFunction.h"
#include "platform/lua/LuaState.h"

namespace vask {

// The owner of the host's routines (coroutine waits, deferred disposals), on the host's
// scene object. It is a component of its own so that switching the host's beat off (the pause
// of ThreadManager.Run, LUA_M.enabled = false) leaves pending waits running; they end when the
// host is destroyed.
class LuaHostRoutines final : public torvex::ScriptComponent {};

class LuaManager : public CoreModule<LuaManager> {
public:
    // The run-time type (registered with its base and serialized fields).
    static const corelib::Type& StaticType();
    // The entry script's name.
    static constexpr const char* LUA_Entry = "entry";

    // The callback slots, in their Lua registration order.
    enum Slot : int {
        kDoString,
        kOnLocal,
        kOnPressEscape,
        kOnFocus,
        kOnPause,
        kOnMemoryWarning,
        kOnSceneLoaded,
        kOnActiveSceneChanged,
        kOnHandleError,
        kOnTopError,
        kOnScreenResize,
        kOnScreenRotation,
        kOnDeviceRotation,
        kOnDispose,
        kOnQuit,
        kSlotCount
    };
    // The Lua name of a slot ("OnPressEscape").
    static const char* SlotName(Slot slot);

    // Flags for the scripts; they outlive a host.
    static inline bool IsReboot = false;
    static inline bool IsEmgReboot = false;

    LuaManager();
    ~LuaManager() override;

    // ---- host operations for native callers ----
    // The live host's main state, or nullptr.
    static luart::LuaState* mainState();
    // A live host with an open state.
    static bool isStart();
    // Keeps a live `luafunc`; otherwise fetches the function of the dotted name (one count per
    // fetch) or sets it to null. Whether it is set now.
    static bool GetFunction(const std::string& fullName, std::shared_ptr<luart::LuaFunction>& luafunc);
    // Calls the function once (no arguments, or one), disposes its handle on every path and
    // restores the top. False when there is no host, state or function; a Lua error throws.
    static bool CallFunction(const std::string& fullName);
    static bool CallFunction(const std::string& fullName, const std::string& param);
    static bool CallFunction(const std::string& fullName, int32_t param);
    // Disposes one count of the handle, one frame later when it is inside a call of its own.
    static void SafeDisposeFunction(const std::shared_ptr<luart::LuaFunction>& luafunc);
    // As above; then, when at most `generation` counts remain, releases its reference.
    static void SafeDisposeFunction(const std::shared_ptr<luart::LuaFunction>& luafunc, int generation);
    // Sets the host's globals (EN_SKIP, DEBUG, TORVEX_EDITOR, ADR, IOS, TLog, TLogWarning,
    // TLogError) in a native state; also used for worker states.
    static void PushGlobl(lua_State* L);
    // Calls the DoString / OnHandleError slot of the live host.
    static void DoString(const std::string& chunk, const std::string& name);
    static void HandleError(const std::string& content, int32_t code);
    // The localisation fallback: the OnLocal slot's text, else the key.
    static std::string GetLocal(const std::string& key);
    // The joined text of the arguments on the stack of L.
    static std::string Log(lua_State* L);
    // Registers the Lua class LuaManager (the first entry of the registration hub).
    static void Register(luart::LuaState& state);
    // The shared equality of every hand-registered class.
    static int op_Equality(lua_State* L);

    // The bindings after the hand-written ones are the libraries' binders (LuaBinders).
    using Binder = std::function<void(luart::LuaState&)>;
    // The value types registered after the bootstrap; empty: the Rect value type.
    static void SetValueTypeRegistration(Binder registration);
    // Makes the asset loader component that `assetLoader` returns; empty: reads give nil.
    using AssetLoaderFactory = std::function<torvex::Ref<torvex::Component>(torvex::SceneObject&)>;
    static void SetAssetLoaderFactory(AssetLoaderFactory factory);

    // ---- quitting and errors (for the player) ----
    // A main-thread entry into the main state (a chunk, a beat, a callback) that has not
    // returned within `seconds` of wall time is stopped by a count hook with the Lua error
    // "script did not return within S s". Set before the host starts; 0 turns it off.
    static void SetScriptTimeout(double seconds);
    // The watchdog stopped a script.
    static bool ScriptTimedOut();
    // Lua errors reported so far (each once).
    static uint64_t ReportedErrors();
    // A run on a pool thread did not end at quit and keeps the main state: the process
    // must end without waiting for the thread pool.
    static bool RunsLeftBehind();

    // ---- instance ----
    void GC();
    // Memory-warning entry (reached by name with the level as decimal text).
    void OnMemoryWarning(const std::string& level);
    // The slot call: nothing for an empty slot or a closed state; up to two native values.
    void CallFunction(Slot slot);
    template <class A>
    void CallFunction(Slot slot, const A& a) {
        CallSlot(slot, 1, [&](lua_State* L) { luart::Push(L, a); });
    }
    template <class A, class B>
    void CallFunction(Slot slot, const A& a, const B& b) {
        CallSlot(slot, 2, [&](lua_State* L) {
            luart::Push(L, a);
            luart::Push(L, b);
        });
    }
    int32_t slotRef(Slot slot) const noexcept { return mSlots[slot]; }
    // Sets a slot to the function at idx of L (nil empties it); false when it is neither.
    bool SetSlot(lua_State* L, Slot slot, int idx);
    torvex::Ref<torvex::Component> assetLoader();
    // Start-up ended by an exception (a failing entry script, for one).
    bool startUpFailed() const noexcept { return mStartUpFailed; }
    // Start-up ran to its end.
    bool startUpDone() const noexcept { return mStartUpDone; }

    // Occasions.
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;


protected:
    // Opens the native modules.
    virtual void OnLoadLibs(luart::LuaState& state);
    // Binds the classes: the registration hub, then the binders. A filled binding hook that no
    // library declared throws (start-up fails).
    virtual void OnBind(luart::LuaState& state);

private:
    torvex::Routine StartUp();
    void StartUpSteps();
    // luaSide false: a run still holds the state; only the native side is torn down.
    void Teardown(bool fromDestroy, bool luaSide = true);
    [[noreturn]] void ThrowException();
    void CallSlot(Slot slot, int nargs, const std::function<void(lua_State*)>& push);
    void SubscribeRotation(Slot slot);
    void OnReleaseAsset(int32_t level);
    void OnScreenResize();
    void OnScreenRotation(int orientation);
    void OnDeviceRotation(int orientation);
    static void ReportError(const std::string& message, const std::string& stack);
    static void ReportOnMain(const std::string& message, const std::string& stack);

    // The component that owns the routines (made at start-up).
    torvex::ScriptComponent* Routines();

    std::unique_ptr<luart::LuaState> mLuaState;
    torvex::Ref<torvex::Component> mAssetLoader;
    torvex::Ref<LuaHostRoutines> mRoutines;
    std::array<int32_t, kSlotCount> mSlots{};

    int mDestroyListener = 0;
    uint64_t mSceneLoadedSub = 0;
    uint64_t mActiveSceneSub = 0;
    uint64_t mReleaseSub = 0;
    bool mResizeSub = false;
    bool mLocalHooked = false;
    bool mStartUpFailed = false;
    bool mStartUpDone = false;
};

}  // namespace vask
