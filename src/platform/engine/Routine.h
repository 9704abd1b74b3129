#pragma once
// Routines: C++20 coroutines stepped by the player. A routine yields wait instructions:
//
//   torvex::Routine Fade(ScriptComponent& c) {
//       co_yield torvex::WaitSeconds{0.5f};   // scaled time
//       co_yield nullptr;                     // the next frame
//       co_yield torvex::WaitEndOfFrame{};
//       co_yield OtherRoutine();              // runs it and waits until it ends
//   }
//
// ScriptComponent::StartRoutine runs the first pass inside the call. A routine dies with its
// component and ends (at its next wait) when the component is disabled or deactivated.

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "platform/corelib/Object.h"

namespace torvex {

class ScriptComponent;
class Routine;

// An operation that completes some time later (scene loads, web requests, bundle loads).
// Completion may be signalled from any thread.
class AsyncOperation : public corelib::Object {
public:
    bool isDone() const noexcept { return done_.load(std::memory_order_acquire); }
    float progress() const noexcept { return progress_.load(std::memory_order_relaxed); }
    void SetProgress(float p) noexcept { progress_.store(p, std::memory_order_relaxed); }
    void Complete() noexcept {
        progress_.store(1.0f, std::memory_order_relaxed);
        done_.store(true, std::memory_order_release);
    }
    std::string ToString() const override { return "AsyncOperation"; }

private:
    std::atomic<bool> done_{false};
    std::atomic<float> progress_{0.0f};
};

// Wait instructions.
struct NextFrame {};
struct WaitSeconds {
    float seconds = 0.0f;
};
struct WaitRealSeconds {
    float seconds = 0.0f;
};
struct WaitFixedStep {};
struct WaitEndOfFrame {};
struct WaitUntil {
    std::function<bool()> condition;
};
struct WaitWhile {
    std::function<bool()> condition;
};

namespace detail {

struct RoutineState;

enum class WaitKind : uint8_t { NextFrame, Seconds, RealSeconds, FixedStep, EndOfFrame, Until, While, Async, Routine };

struct Wait {
    WaitKind kind = WaitKind::NextFrame;
    int64_t serial = 0;  // frame, fixed step or end-of-frame count when the wait began
    double target = 0.0;
    std::function<bool()> condition;
    std::shared_ptr<AsyncOperation> op;
    std::weak_ptr<RoutineState> routine;
};

// Fill a wait with the engine's counters of the moment.
void BeginWait(Wait& w, WaitKind kind);

}  // namespace detail

// Weak handle to a started routine.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<detail::RoutineState> s) : state_(std::move(s)) {}
    // True until the routine ends or is stopped.
    bool IsRunning() const noexcept;
    bool Valid() const noexcept { return !state_.expired(); }
    const std::weak_ptr<detail::RoutineState>& State() const noexcept { return state_; }

private:
    std::weak_ptr<detail::RoutineState> state_;
};

class Routine {
public:
    struct promise_type {
        detail::Wait wait;
        std::coroutine_handle<promise_type> child;  // a routine yielded to be run and awaited
        std::exception_ptr error;

        Routine get_return_object() noexcept {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        std::suspend_always yield_value(std::nullptr_t) {
            detail::BeginWait(wait, detail::WaitKind::NextFrame);
            return {};
        }
        std::suspend_always yield_value(NextFrame) {
            detail::BeginWait(wait, detail::WaitKind::NextFrame);
            return {};
        }
        std::suspend_always yield_value(WaitSeconds w) {
            detail::BeginWait(wait, detail::WaitKind::Seconds);
            wait.target += w.seconds;
            return {};
        }
        std::suspend_always yield_value(WaitRealSeconds w) {
            detail::BeginWait(wait, detail::WaitKind::RealSeconds);
            wait.target += w.seconds;
            return {};
        }
        std::suspend_always yield_value(WaitFixedStep) {
            detail::BeginWait(wait, detail::WaitKind::FixedStep);
            return {};
        }
        std::suspend_always yield_value(WaitEndOfFrame) {
            detail::BeginWait(wait, detail::WaitKind::EndOfFrame);
            return {};
        }
        std::suspend_always yield_value(WaitUntil w) {
            detail::BeginWait(wait, detail::WaitKind::Until);
            wait.condition = std::move(w.condition);
            return {};
        }
        std::suspend_always yield_value(WaitWhile w) {
            detail::BeginWait(wait, detail::WaitKind::While);
            wait.condition = std::move(w.condition);
            return {};
        }
        std::suspend_always yield_value(std::shared_ptr<AsyncOperation> op) {
            detail::BeginWait(wait, detail::WaitKind::Async);
            wait.op = std::move(op);
            return {};
        }
        std::suspend_always yield_value(const RoutineHandle& h) {
            detail::BeginWait(wait, detail::WaitKind::Routine);
            wait.routine = h.State();
            return {};
        }
        std::suspend_always yield_value(Routine&& r) {
            detail::BeginWait(wait, detail::WaitKind::Routine);
            child = r.Release();
            return {};
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Drop();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Drop(); }

    bool Valid() const noexcept { return static_cast<bool>(h_); }
    bool Done() const noexcept { return !h_ || h_.done(); }

    // Manual stepping, for routines that are not engine-driven: runs to the next yield and
    // answers whether further steps remain. Waits are not honoured; an exception from the body
    // is rethrown. Dropping the Routine destroys the frame (and its locals).
    bool Step();

    Handle Release() noexcept { return std::exchange(h_, {}); }

private:
    explicit Routine(Handle h) noexcept : h_(h) {}
    void Drop() noexcept {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

namespace detail {

struct RoutineState {
    Routine::Handle handle;
    ScriptComponent* owner = nullptr;
    bool running = false;
    bool stopped = false;  // ends at its next wait
    bool finished = false;
};

}  // namespace detail

}  // namespace torvex
