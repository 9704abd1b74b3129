/*
 * Runs script texts on pool threads, each in a Lua state of its own, and keeps finished states
 * open for reuse. A state goes from ready to running to idle: Run claims an idle state or creates
 * one, a pool thread calls Start, and BecomeIdle sets the time after which CheckAlive may close
 * it. Compare-exchange on the status decides who owns a state, gPoolLock guards the list, and each
 * state's data value has its own lock. A worker reaches the main state by queuing a task and
 * polling for its answer. CloseMainCalls has to come before the main state closes, so that waiting
 * workers are released first.
 */
#include "lua_host/LuaStateThread.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/ThreadManager.h"
#include "lua_host/MainStateGate.h"
#include "platform/corelib/Clock.h"
#include "platform/corelib/Exceptions.h"
#include "platform/corelib/ThreadPool.h"
#include "platform/lua/Guard.h"
#include "platform/lua/Log.h"
#include "platform/lua/LuaException.h"
#include "platform/lua/LuaRef.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/Stack.h"

namespace vask {

namespace {

// Names worker chunks in Lua error messages and is also the second argument given to the main
// state's dostring.
constexpr const char* kChunkName = "LuaStateThread";

// The pool. Every access holds gPoolLock.
std::mutex gPoolLock;
// The vector is allocated once and not deleted, so a pool thread still running at process exit
// does not meet a destroyed list.
std::vector<std::shared_ptr<LuaStateThread>>& StateList() {
    static auto* list = [] {
        auto* v = new std::vector<std::shared_ptr<LuaStateThread>>;
        v->reserve(8);
        return v;
    }();
    return *list;
}

// Atomic because the first Start of a state reads it on its own thread. A hook set later does not
// reach states that are already set up.
std::atomic<LuaStateThread::GlobalsHook> gGlobalsHook{nullptr};

// Dead times and the deadline of a worker's main-side call are both read from this clock, so they
// must not be compared with ticks from another.
int64_t NowTicks() { return corelib::Clock::Current().SteadyTicks(); }

// Carries a passable value through the thread manager's boxed result.
class PassBox final : public corelib::Object {
public:
    explicit PassBox(PassValue v) : value(std::move(v)) {}
    PassValue value;
};

// An engine object that is already gone counts as no LuaRef here and is later pushed as nil.
bool IsLuaRef(const PassValue& v) {
    auto obj = v.AsObject();
    return obj && dynamic_cast<luart::LuaRef*>(obj.get()) != nullptr;
}

// The script argument: a Lua string or a native string object, else none.
std::optional<std::string> ScriptArg(lua_State* L, int pos) {
    // lua_type is used because lua_isstring would accept numbers too; a number gives no script
    // here.
    int t = lua_type(L, pos);
    if (t == LUA_TSTRING) return luart::ToStringValue(L, pos);
    if (t == LUA_TUSERDATA) {
        if (auto* s = dynamic_cast<luart::NativeString*>(luart::ToObject(L, pos))) return s->Value();
    }
    return std::nullopt;
}

// A null result is an accepted case: the getters fall back to a default and the setters do
// nothing.
LuaStateThread* StateOf(lua_State* L, int pos) { return luart::ToObjectAs<LuaStateThread>(L, pos); }

// The pooled state whose native handle is L, scanned from the last entry.
std::shared_ptr<LuaStateThread> FindByHandle(lua_State* L) {
    // Dispose clears the handle under this same lock, so a closed state cannot match. The returned
    // shared pointer keeps the state object alive after the lock is released.
    std::lock_guard lock(gPoolLock);
    auto& list = StateList();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->NativeHandle() == L) return *it;
    return nullptr;
}

// ---- main-side calls of workers ------------------------------------------------------------

// The queued main-side calls of workers that wait for their answer. Once the main state
// closes, waiting calls are cancelled and new ones refused: they answer with no result.
std::mutex gMainCallsLock;
// A task stays listed just while its worker waits, so that CloseMainCalls can find and cancel it.
std::vector<ThreadManager::TaskPtr>& MainCalls() {
    static auto* calls = new std::vector<ThreadManager::TaskPtr>;
    return *calls;
}
bool gMainClosed = false;  // guarded by gMainCallsLock

// The blocking main-side call of a worker (off the main thread): polls like the thread
// manager's blocking call (15 s at most), and gives up at once when the call is cancelled.
corelib::Value CallMainFromWorker(const std::string& script) {
    ThreadManager::TaskPtr task;
    {
        // The closed flag is tested and the task listed under one lock. CloseMainCalls therefore
        // either makes this call refuse or finds its task to cancel; with two separate locks a
        // call could slip in between and wait out its full time.
        std::lock_guard lock(gMainCallsLock);
        if (gMainClosed) {
            luart::LogWarning("main state disposed");
            return {};
        }
        task = ThreadManager::AddTask(
            [script](const ThreadManager::Args&) {
                return corelib::Value::FromObject(std::make_shared<PassBox>(LuaStateThread::RunOnMain(script)));
            },
            {});
        MainCalls().push_back(task);
    }
    // Takes the task off the list on each way out of the function, exceptions included. It holds a
    // reference to task and so must be declared after it.
    struct Forget {
        const ThreadManager::TaskPtr& task;
        ~Forget() {
            std::lock_guard lock(gMainCallsLock);
            std::erase(MainCalls(), task);
        }
    } forget{task};
    corelib::ThreadPool::BlockedScope waiting;  // the frame need not wait for this pool thread
    // The wait counts from after queuing, in 100 ns ticks: 15 s are 150,000,000 ticks.
    const int64_t deadline = NowTicks() + ThreadManager::TASK_WAIT_TICKS;
    while (!task->hasRun()) {
        // Tested after hasRun, so an answer that has already arrived wins over a cancellation.
        if (task->isAbandoned()) {
            luart::LogWarning("LuaStateThread.RunOnMain: refused, the main state is closing");
            return {};
        }
        if (NowTicks() >= deadline) {
            // Abandon settles the race with the main thread at the deadline. True ends the wait
            // with no result; false is taken to mean that the task has begun or just finished, so
            // its answer is awaited even past the deadline.
            if (task->Abandon()) {
                luart::LogError("LuaStateThread.RunOnMain: no answer from the main thread within 15 s");
                return {};
            }
            if (!task->hasRun()) {
                // Begun on the main thread: its answer comes.
                while (!task->hasRun()) corelib::SleepMilliseconds(ThreadManager::THREAD_WAIT_SLEEP);
            }
            break;
        }
        corelib::SleepMilliseconds(ThreadManager::THREAD_WAIT_SLEEP);
    }
    return task->returnObject();
}

// ---- shared by both sides ----------------------------------------------------------------

int RunOnMainBody(lua_State* L) {
    if (lua_gettop(L) != 1) luart::ThrowArgError(L, "LuaStateThread.RunOnMain");
    // Stricter than RunOnMainAsync: a native string object or a number gives no result here
    // instead of being run.
    if (lua_type(L, 1) != LUA_TSTRING) return 0;
    std::string script = *luart::ToStringValue(L, 1);
    if (script.empty()) return 0;
    PassValue result;
    // On the main thread the script runs directly. Queuing it and waiting would block the very
    // thread that has to serve the task.
    if (ThreadManager::onMainThread()) {
        result = LuaStateThread::RunOnMain(script);
    } else {
        corelib::Value boxed;
        {
            // LuaStateThread::RunOnMain takes the gate on the main thread, so a caller using the
            // main state from another thread must let go of it while waiting, or the two would
            // block each other. The scope ends before L is touched again.
            MainStateGate::Unlocked unlocked(MainStateGate::IfMainState(L));
            boxed = CallMainFromWorker(script);
        }
        auto box = std::dynamic_pointer_cast<PassBox>(boxed.IsNone() ? nullptr : boxed.AsObject());
        // No box means refused, cancelled or timed out, and Lua gets no value at all. A script
        // that ran but returned nothing does come back in a box, and Lua gets nil.
        if (!box) return 0;
        result = std::move(box->value);
    }
    if (IsLuaRef(result)) {
        luart::LogWarning("can not pass luadata to another LuaStateThread");
        return 0;
    }
    PushPassData(L, result);
    return 1;
}

int RunOnMainAsyncBody(lua_State* L) {
    if (lua_gettop(L) != 1) luart::ThrowArgError(L, "LuaStateThread.RunOnMainAsync");
    std::string text;
    // Three kinds of argument give a text: a Lua string, a native string object, and another
    // userdata through its ToString. A userdata without an object leaves the text empty; the task
    // is still queued, and RunOnMain returns at once for it.
    if (auto script = ScriptArg(L, 1)) text = std::move(*script);
    else if (lua_type(L, 1) != LUA_TUSERDATA) luart::ThrowArgError(L, "LuaStateThread.RunOnMainAsync");
    else if (corelib::Object* obj = luart::ToObject(L, 1)) text = obj->ToString();
    ThreadManager::RunOnMainThreadAsync(
        [text](const ThreadManager::Args&) {
            LuaStateThread::RunOnMain(text);
            return corelib::Value();
        },
        {});
    return 0;
}

// ---- worker-state globals ----------------------------------------------------------------

int GetDataBody(lua_State* L) {
    auto self = FindByHandle(L);
    if (!self) luart::RaiseMessage(L, "LuaStateThread.GetData can not find L");
    PushPassData(L, self->GetData());
    return 1;
}

int SetDataBody(lua_State* L) {
    // Called with no argument, SetData leaves the stored value alone; an explicit nil replaces it
    // with null.
    if (lua_gettop(L) < 1) return 0;
    auto self = FindByHandle(L);
    if (!self) luart::RaiseMessage(L, "LuaStateThread.SetData can not find L");
    self->SetData(CheckPassData(L, 1));
    return 0;
}

// ---- the class in the main state ---------------------------------------------------------

int RunBody(lua_State* L) {
    if (lua_gettop(L) != 1) luart::ThrowArgError(L, "LuaStateThread.Run");
    auto script = ScriptArg(L, 1);
    // Nil is treated like an empty script and returns nothing, while other values that hold no
    // string raise an argument error.
    if (!script && !lua_isnil(L, 1)) luart::ThrowArgError(L, "LuaStateThread.Run");
    if (!script || script->empty()) return 0;
    auto state = LuaStateThread::Run(*script);
    if (!state) return 0;
    luart::PushObject(L, std::static_pointer_cast<corelib::Object>(state), typeid(LuaStateThread));
    return 1;
}

int StartBody(lua_State* L) {
    if (lua_gettop(L) != 2) luart::ThrowArgError(L, "LuaStateThread.Start");
    auto* self = luart::CheckObject<LuaStateThread>(L, 1);
    auto script = ScriptArg(L, 2);
    if (!self || (!script && !lua_isnil(L, 2))) luart::ThrowArgError(L, "LuaStateThread.Start");
    // The script runs on the calling thread, not on the pool, and the call returns when it has
    // ended. Nil becomes an empty chunk, which still sets the state up and leaves it idle.
    self->Start(script ? *script : std::string());
    return 0;
}

// Count includes the object itself: 1 for a getter, 2 for a setter.
template <int Count>
void CheckCount(lua_State* L, const char* name) {
    if (lua_gettop(L) != Count) luart::ThrowArgError(L, std::string("LuaStateThread.") + name);
}

int GetLifeTimeBody(lua_State* L) {
    CheckCount<1>(L, "get_lifeTime");
    LuaStateThread* self = StateOf(L, 1);
    // Ticks to seconds: the default 3,000,000,000 ticks read as 300.
    float seconds = self ? static_cast<float>(static_cast<double>(self->lifeTimeTicks()) * 1e-7) : 0.0f;
    lua_pushnumber(L, seconds);
    return 1;
}

int SetLifeTimeBody(lua_State* L) {
    CheckCount<2>(L, "set_lifeTime");
    double seconds = luart::CheckNumber(L, 2);
    // Seconds to ticks: 2.5 becomes 25,000,000. A dead time already set does not move; the new
    // life time counts from the next time the state becomes idle.
    if (LuaStateThread* self = StateOf(L, 1)) self->SetLifeTimeTicks(luart::TruncateToInt64(seconds * 10'000'000.0));
    return 0;
}

int GetIsReadyBody(lua_State* L) {
    CheckCount<1>(L, "get_isReady");
    LuaStateThread* self = StateOf(L, 1);
    lua_pushboolean(L, self && self->isReady());
    return 1;
}

int GetIsRuningBody(lua_State* L) {
    CheckCount<1>(L, "get_isRuning");
    LuaStateThread* self = StateOf(L, 1);
    lua_pushboolean(L, self && self->isRuning());
    return 1;
}

int GetIsDoneBody(lua_State* L) {
    CheckCount<1>(L, "get_isDone");
    LuaStateThread* self = StateOf(L, 1);
    // A missing state counts as done, so a script polling for the end does not loop forever. A
    // ready state that has not begun reports done as well.
    lua_pushboolean(L, !self || self->isDone());
    return 1;
}

int GetDataVarBody(lua_State* L) {
    CheckCount<1>(L, "get_data");
    LuaStateThread* self = StateOf(L, 1);
    if (!self) {
        lua_pushnil(L);
        return 1;
    }
    PushPassData(L, self->GetData());
    return 1;
}

int SetDataVarBody(lua_State* L) {
    CheckCount<2>(L, "set_data");
    if (LuaStateThread* self = StateOf(L, 1)) self->SetData(CheckPassData(L, 2));
    return 0;
}

}  // namespace

// ---- PassValue -------------------------------------------------------------------------------

PassValue PassValue::Boolean(bool b) {
    // The factories set the kind and the one field that goes with it. The accessors test the kind
    // first, so the other fields can keep their defaults.
    PassValue v;
    v.kind_ = Kind::Boolean;
    v.boolean_ = b;
    return v;
}
PassValue PassValue::Number(double d) {
    PassValue v;
    v.kind_ = Kind::Number;
    v.number_ = d;
    return v;
}
PassValue PassValue::String(std::string s) {
    PassValue v;
    v.kind_ = Kind::String;
    v.string_ = std::move(s);
    return v;
}
PassValue PassValue::Pointer(void* p) {
    PassValue v;
    v.kind_ = Kind::Pointer;
    // Just the address is carried; what it points to must outlive its use in the other state.
    v.pointer_ = p;
    return v;
}
PassValue PassValue::Object(const std::shared_ptr<corelib::Object>& obj) {
    PassValue v;
    if (!obj) return v;
    v.kind_ = Kind::Object;
    // A value parked in a worker state must not keep an engine object alive, so those are held
    // weakly and may turn null later. Plain objects are shared and stay.
    if (obj->IsEngineObject()) v.weak_ = obj;
    else v.strong_ = obj;
    return v;
}

std::shared_ptr<corelib::Object> PassValue::AsObject() const {
    if (kind_ != Kind::Object) return nullptr;
    if (strong_) return strong_;
    return weak_.lock();
}

PassValue CheckPassData(lua_State* L, int pos) {
    switch (lua_type(L, pos)) {
        case LUA_TBOOLEAN: return PassValue::Boolean(lua_toboolean(L, pos) != 0);
        case LUA_TLIGHTUSERDATA: return PassValue::Pointer(lua_touserdata(L, pos));
        case LUA_TNUMBER: return PassValue::Number(lua_tonumber(L, pos));
        case LUA_TSTRING: {
            // Copying by length keeps embedded zero bytes, and the copy no longer depends on the
            // Lua string, which may be collected.
            size_t len = 0;
            const char* s = lua_tolstring(L, pos, &len);
            return PassValue::String(std::string(s, len));
        }
        case LUA_TUSERDATA: return PassValue::Object(luart::ToSharedObject(L, pos));
        case LUA_TTABLE:
        case LUA_TFUNCTION:
        case LUA_TTHREAD: luart::LogWarning("can not pass luadata to LuaStateThread"); return {};
        default: return {};
    }
}

void PushPassData(lua_State* L, const PassValue& v) {
    // Pushes exactly one value in each case, which the callers that return 1 rely on. An engine
    // object that has gone falls through to nil.
    if (const bool* b = v.AsBoolean()) lua_pushboolean(L, *b ? 1 : 0);
    else if (const double* d = v.AsNumber()) lua_pushnumber(L, *d);
    else if (const std::string* s = v.AsString()) lua_pushlstring(L, s->data(), s->size());
    else if (void* const* p = v.AsPointer()) lua_pushlightuserdata(L, *p);
    else if (auto obj = v.AsObject()) luart::PushObject(L, obj);
    else lua_pushnil(L);
}

// ---- LuaStateThread ----------------------------------------------------------------------

std::atomic<int64_t> LuaStateThread::LifeTime{LuaStateThread::kDefaultLifeTime};

// The life time is copied here, so a later change of the static default affects new states alone.
LuaStateThread::LuaStateThread() : mLifeTime(LifeTime.load(std::memory_order_acquire)) {
    handle_.store(L(), std::memory_order_release);
}

LuaStateThread::~LuaStateThread() = default;

std::shared_ptr<LuaStateThread> LuaStateThread::Create() {
    // The constructor is private and out of reach of make_shared. The status starts as ready, so
    // no other Run can claim the new state before its first run ends.
    std::shared_ptr<LuaStateThread> state(new LuaStateThread);
    state->mDeadTime.store(NowTicks() + state->lifeTimeTicks(), std::memory_order_release);
    std::lock_guard lock(gPoolLock);
    StateList().push_back(state);
    return state;
}

void LuaStateThread::SetGlobalsHook(GlobalsHook hook) noexcept { gGlobalsHook.store(hook); }

void LuaStateThread::BecomeIdle() noexcept {
    // The dead time is in place before the sweep can see the state idle.
    mDeadTime.store(NowTicks() + lifeTimeTicks(), std::memory_order_release);
    mStatus.store(kIdle, std::memory_order_release);
}

void LuaStateThread::SetUp() {
    const int64_t begin = NowTicks();
    lua_State* L = this->L();
    OpenLibs();
    lua_register(L, "RunOnMain", luart::Protect<RunOnMainBody>);
    lua_register(L, "RunOnMainAsync", luart::Protect<RunOnMainAsyncBody>);
    lua_register(L, "GetData", luart::Protect<GetDataBody>);
    lua_register(L, "SetData", luart::Protect<SetDataBody>);
    // The hook runs after the four globals are registered and can replace them. Clearing the stack
    // afterwards discards whatever it left there.
    if (GlobalsHook hook = gGlobalsHook.load()) hook(L);
    lua_settop(L, 0);
    const double seconds = static_cast<double>(NowTicks() - begin) / static_cast<double>(corelib::kTicksPerSecond);
    luart::Log(luart::LogLevel::Debug, "Init lua state thread cost: " + luart::NumberText(seconds));
}

void LuaStateThread::Start(const std::string& luaScript) {
    int32_t expected = kReady;
    // An idle state is refused as well as a running one: it has to pass through Run, which makes
    // it ready again.
    if (!mStatus.compare_exchange_strong(expected, kRunning, std::memory_order_acq_rel)) {
        luart::LogError("LuaStateThread was runing or not ready");
        return;
    }
    // A failure is held back until BecomeIdle has run. Thrown straight out, it would leave the
    // state marked running, and it could be neither reused nor closed.
    std::exception_ptr failure;
    try {
        lua_State* L = handle_.load(std::memory_order_acquire);
        if (!L) {
            luart::LogError("LuaStateThread was disposed");
        } else {
            int32_t notStarted = 0;
            // Set-up happens at the first run, on the thread that runs it. A reused state skips it
            // and still has the globals that earlier scripts set.
            if (mIsStart.compare_exchange_strong(notStarted, 1, std::memory_order_acq_rel)) SetUp();
            const int top = lua_gettop(L);
            // The handler goes below the chunk because lua_pcall needs its index: with an empty
            // stack the handler is at 1 and the chunk at 2.
            Context()->PushTraceback(L);
            int status = luaL_loadbuffer(L, luaScript.data(), luaScript.size(), kChunkName);
            if (status == 0) status = lua_pcall(L, 0, 0, top + 1);
            if (status != 0) {
                // The text is copied before the stack is cut back, since Lua's pointer is good
                // just while the value is on the stack.
                std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "error object is not a string";
                lua_settop(L, top);
                lua_gc(L, LUA_GCCOLLECT, 0);
                Collect();
                std::exception_ptr cause = luart::TakeNativeCause(text);
                throw luart::LuaException(std::move(text), std::move(cause));
            }
            lua_settop(L, top);
            // Garbage is collected before the state goes idle, as it may then sit unused in the
            // pool for its whole life time.
            lua_gc(L, LUA_GCCOLLECT, 0);
            Collect();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    BecomeIdle();
    if (failure) std::rethrow_exception(failure);
}

std::shared_ptr<LuaStateThread> LuaStateThread::Run(const std::string& luaScript) {
    if (luaScript.empty()) return nullptr;
    if (!ThreadManager::onMainThread())
        throw corelib::InvalidOperationException("LuaStateThread.Run must call on main thread");
    std::shared_ptr<LuaStateThread> state;
    {
        std::lock_guard lock(gPoolLock);
        for (const auto& s : StateList()) {
            int32_t idle = kIdle;
            // Compare-exchange is needed in spite of the lock, because BecomeIdle and Dispose
            // change the status without it. The claim goes to ready, not running: Start makes that
            // step itself, and CheckAlive passes over states that are not idle.
            if (s->mStatus.compare_exchange_strong(idle, kReady, std::memory_order_acq_rel)) {
                state = s;
                break;
            }
        }
    }
    // Outside the locked block, since Create locks gPoolLock itself and the mutex is not
    // recursive.
    if (!state) state = Create();
    const bool taken = ThreadManager::Run(
        [script = luaScript](const corelib::Value& v) {
            if (auto s = std::dynamic_pointer_cast<LuaStateThread>(v.AsObject())) s->Start(script);
        },
        corelib::Value::FromObject(state));
    if (!taken) {
        luart::LogError("LuaStateThread.Run: the thread pool refused the run");
        // Without this the claimed state would stay ready, where neither a later Run nor the sweep
        // would pick it up.
        state->BecomeIdle();
    }
    return state;
}

void LuaStateThread::CheckAlive() {
    // Expired states are gathered first and closed after the lock is released, because Dispose
    // takes gPoolLock too. These pointers also keep each state alive while Dispose removes it from
    // the pool.
    std::vector<std::shared_ptr<LuaStateThread>> expired;
    {
        std::lock_guard lock(gPoolLock);
        auto& list = StateList();
        if (list.empty()) return;
        const int64_t now = NowTicks();
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if ((*it)->status() == kIdle && (*it)->deadTime() <= now) expired.push_back(*it);
    }
    for (auto& s : expired) s->Dispose();
}

void LuaStateThread::Dispose() {
    if (isClosed()) return;
    if (!ThreadManager::onMainThread()) {
        luart::LogError("LuaStateThread.Dispose must call on main thread");
        return;
    }
    // Claim the state so that no run can begin on it while it closes.
    int32_t expected = kIdle;
    if (!mStatus.compare_exchange_strong(expected, kRunning, std::memory_order_acq_rel)) {
        if (expected == kRunning) {
            luart::LogError("LuaStateThread is runing can not be disposed");
            return;
        }
        // A state that is queued but not begun may be closed too. Its queued Start then finds it
        // idle, logs an error and runs nothing.
        expected = kReady;
        if (!mStatus.compare_exchange_strong(expected, kRunning, std::memory_order_acq_rel)) {
            luart::LogError("LuaStateThread is runing can not be disposed");
            return;
        }
    }
    {
        // The state leaves the pool and loses its handle in one locked step before Close, so
        // FindByHandle cannot return a state whose Lua side is gone. The caller must hold a
        // reference, as the pool's may be the last one.
        std::lock_guard lock(gPoolLock);
        auto& list = StateList();
        list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& s) { return s.get() == this; }),
                   list.end());
        handle_.store(nullptr, std::memory_order_release);
    }
    {
        std::lock_guard lock(dataLock_);
        if (auto obj = mData.AsObject())
            if (auto* ref = dynamic_cast<luart::LuaRef*>(obj.get())) ref->Dispose();
        mData = PassValue();
    }
    Close();
    mLifeTime.store(0, std::memory_order_release);
    mDeadTime.store(0, std::memory_order_release);
    // Scripts that still hold the closed object see it as done. Run cannot take it, since it has
    // left the pool.
    mStatus.store(kIdle, std::memory_order_release);
    luart::Log(luart::LogLevel::Debug, "LuaStateThread disposed");
}

void LuaStateThread::DisposeAll() {
    // Works on a copy, because Dispose edits the list and takes its lock. Running states are
    // logged and left open.
    for (auto& s : Pool()) s->Dispose();
}

void LuaStateThread::CloseMainCalls(std::chrono::milliseconds waitForRuns) {
    {
        std::lock_guard lock(gMainCallsLock);
        gMainClosed = true;
        // Cancelling comes before the wait below: a worker blocked on a main-side call could not
        // end while this thread sleeps.
        for (const auto& task : MainCalls()) task->Abandon();
    }
    const auto giveUp = std::chrono::steady_clock::now() + waitForRuns;
    auto running = [] {
        for (const auto& s : Pool())
            if (s->isRuning()) return true;
        return false;
    };
    while (running() && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    DisposeAll();
}

void LuaStateThread::OpenMainCalls() {
    std::lock_guard lock(gMainCallsLock);
    gMainClosed = false;
}

std::vector<std::shared_ptr<LuaStateThread>> LuaStateThread::Pool() {
    std::lock_guard lock(gPoolLock);
    // A copy, so callers can walk it without the lock while the states in it stay alive.
    return StateList();
}

PassValue LuaStateThread::GetData() const {
    std::lock_guard lock(dataLock_);
    return mData;
}

void LuaStateThread::SetData(PassValue v) {
    // The old value is moved out and dealt with after the lock is released, so disposing it does
    // not hold up GetData. A LuaRef stored here is thus disposed when it is replaced.
    PassValue old;
    {
        std::lock_guard lock(dataLock_);
        old = std::move(mData);
        mData = std::move(v);
    }
    if (auto obj = old.AsObject())
        if (auto* ref = dynamic_cast<luart::LuaRef*>(obj.get())) ref->Dispose();
}

PassValue LuaStateThread::RunOnMain(const std::string& luaScript) {
    if (luaScript.empty()) return {};
    luart::LuaState* state = luart::LuaState::Main();
    if (!state || !state->IsOpen()) {
        luart::LogWarning("main state disposed");
        return {};
    }
    MainStateGate::Guard gate;
    // Tested again inside the gate, because the main state may have closed while this call waited
    // for it.
    lua_State* L = state->IsOpen() ? state->EntryL() : nullptr;
    if (!L) {
        luart::LogWarning("main state disposed");
        return {};
    }
    // Restores the stack on the error exits as well as on return.
    luart::StackGuard restore(L);
    lua_getglobal(L, "dostring");
    if (!lua_isfunction(L, -1)) throw luart::LuaException("get dostring failed");
    lua_pushlstring(L, luaScript.data(), luaScript.size());
    lua_pushstring(L, kChunkName);
    if (lua_pcall(L, 2, LUA_MULTRET, 0) != 0) {
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "error object is not a string";
        std::exception_ptr cause = luart::TakeNativeCause(text);
        throw luart::LuaException(std::move(text), std::move(cause));
    }
    // Results start just above the old top: with a top of 3 and two results they sit at 4 and 5,
    // and 4 alone is passed on.
    if (lua_gettop(L) <= restore.Top()) return {};
    return CheckPassData(L, restore.Top() + 1);
}

void LuaStateThread::Register(luart::LuaState& state) {
    // The registrations belong to the class opened here, so they must stay before EndClass. A null
    // setter makes a variable read-only.
    state.BeginClass<LuaStateThread>("LuaStateThread");
    state.RegFunction("__eq", luart::ObjectEquals);
    state.RegFunction("__tostring", luart::ObjectToString);
    state.RegFunction("Run", luart::Protect<RunBody>);
    state.RegFunction("Start", luart::Protect<StartBody>);
    state.RegFunction("RunOnMain", luart::Protect<RunOnMainBody>);
    state.RegFunction("RunOnMainAsync", luart::Protect<RunOnMainAsyncBody>);
    state.RegVar("lifeTime", luart::Protect<GetLifeTimeBody>, luart::Protect<SetLifeTimeBody>);
    state.RegVar("isReady", luart::Protect<GetIsReadyBody>, nullptr);
    state.RegVar("isRuning", luart::Protect<GetIsRuningBody>, nullptr);
    state.RegVar("isDone", luart::Protect<GetIsDoneBody>, nullptr);
    state.RegVar("data", luart::Protect<GetDataVarBody>, luart::Protect<SetDataVarBody>);
    state.EndClass();
}

}  // namespace vask
