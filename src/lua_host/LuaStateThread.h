#pragma once
// Pooled worker Lua states: a script text runs on a pool thread in a Lua state of its own that
// shares nothing with the main state. A finished state stays open, idle, for its life time and
// is taken by the next run; the per-frame sweep closes states idle for longer. Values cross
// between states only as booleans, numbers, strings, light pointers and native objects.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/corelib/Object.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/RawState.h"

namespace luart {
class LuaState;
}

namespace vask {

// A value that may leave one Lua state for another.
class PassValue {
public:
    PassValue() = default;
    static PassValue Boolean(bool b);
    static PassValue Number(double d);
    static PassValue String(std::string s);
    static PassValue Pointer(void* p);
    static PassValue Object(const std::shared_ptr<corelib::Object>& obj);

    bool IsNull() const { return kind_ == Kind::None || (kind_ == Kind::Object && !AsObject()); }
    const bool* AsBoolean() const { return kind_ == Kind::Boolean ? &boolean_ : nullptr; }
    const double* AsNumber() const { return kind_ == Kind::Number ? &number_ : nullptr; }
    const std::string* AsString() const { return kind_ == Kind::String ? &string_ : nullptr; }
    void* const* AsPointer() const { return kind_ == Kind::Pointer ? &pointer_ : nullptr; }
    // The native object; null when it is gone (engine objects are held weakly).
    std::shared_ptr<corelib::Object> AsObject() const;

private:
    enum class Kind : uint8_t { None, Boolean, Number, String, Pointer, Object };
    Kind kind_ = Kind::None;
    bool boolean_ = false;
    double number_ = 0.0;
    void* pointer_ = nullptr;
    std::string string_;
    std::shared_ptr<corelib::Object> strong_;  // plain objects
    std::weak_ptr<corelib::Object> weak_;      // engine objects
};

// The passable value at pos: boolean, light pointer, number, string, the native object of a
// userdata; nil or none give null; tables, functions and threads give null with the warning
// "can not pass luadata to LuaStateThread".
PassValue CheckPassData(lua_State* L, int pos);
// Pushes by run-time type: boolean, number, string, light userdata, the object as userdata of
// its class, null as nil.
void PushPassData(lua_State* L, const PassValue& v);

class LuaStateThread final : public corelib::Object, public luart::RawState {
public:
    enum : int32_t { kIdle = 0, kRunning = 1, kReady = 2 };
    // Idle life time of new states, in 100 ns ticks (300 s).
    static constexpr int64_t kDefaultLifeTime = 3'000'000'000;
    static std::atomic<int64_t> LifeTime;

    // A new state in the pool, status ready (main thread).
    static std::shared_ptr<LuaStateThread> Create();
    ~LuaStateThread() override;

    // The run of `script` on the calling thread (see the .cpp). A script error ends it with
    // LuaException after the state went back to idle.
    void Start(const std::string& luaScript);

    // Reserves an idle state (or makes one) and hands the run to the pool; null for an empty
    // script. Main thread only (InvalidOperationException otherwise).
    static std::shared_ptr<LuaStateThread> Run(const std::string& luaScript);

    // Closes states idle past their dead time (main thread, every frame).
    static void CheckAlive();
    // Closes this state (main thread, not while running).
    void Dispose();

    // The main-side call of a worker's RunOnMain (main thread): the main state's
    // dostring(script, "LuaStateThread"), its first result as a passable value.
    static PassValue RunOnMain(const std::string& luaScript);

    int32_t status() const noexcept { return mStatus.load(std::memory_order_acquire); }
    bool isReady() const noexcept { return status() == kReady; }
    bool isRuning() const noexcept { return status() == kRunning; }
    bool isDone() const noexcept { return status() != kRunning; }
    bool isClosed() const noexcept { return NativeHandle() == nullptr; }
    // The native handle as the pool scans see it (any thread); null once closed.
    lua_State* NativeHandle() const noexcept { return handle_.load(std::memory_order_acquire); }
    int64_t lifeTimeTicks() const noexcept { return mLifeTime.load(std::memory_order_acquire); }
    void SetLifeTimeTicks(int64_t ticks) noexcept { mLifeTime.store(ticks, std::memory_order_release); }
    int64_t deadTime() const noexcept { return mDeadTime.load(std::memory_order_acquire); }

    PassValue GetData() const;
    void SetData(PassValue v);

    // Does nothing and gives nothing.
    void DoString(const std::string&, const std::string&) {}
    std::string ToString() const override { return "LuaStateThread"; }

    // Registers the class LuaStateThread in the main state.
    static void Register(luart::LuaState& state);

    // Sets the host's globals in a native state; called by every state's one-time set-up.
    using GlobalsHook = void (*)(lua_State* L);
    static void SetGlobalsHook(GlobalsHook hook) noexcept;

    // The pool, first to last.
    static std::vector<std::shared_ptr<LuaStateThread>> Pool();
    // Closes every state of the pool that is not running (main thread; tests and shutdown).
    static void DisposeAll();
    // Before the main state closes (main thread): the waiting main-side calls of workers are
    // cancelled (they answer with no result) and new ones refused; then, after waiting up to
    // `waitForRuns` for running workers to end, the idle states are closed.
    static void CloseMainCalls(std::chrono::milliseconds waitForRuns);
    // A new main state takes main-side calls again.
    static void OpenMainCalls();

private:
    LuaStateThread();
    void SetUp();
    void BecomeIdle() noexcept;

    std::atomic<int32_t> mIsStart{0};
    std::atomic<int32_t> mStatus{kReady};
    std::atomic<int64_t> mLifeTime;
    std::atomic<int64_t> mDeadTime{0};
    mutable std::mutex dataLock_;
    PassValue mData;
    // The native handle as the pool scans see it; null once closed.
    std::atomic<lua_State*> handle_{nullptr};
};

}  // namespace vask
