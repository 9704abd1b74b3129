#pragma once
// One call carried between threads: made on one thread, run once on another.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/IProgress.h"
#include "platform/corelib/Object.h"
#include "platform/corelib/Value.h"
#include "platform/corelib/Type.h"

namespace vask {

class ThreadTask final : public corelib::Object, public IProgress {
public:
    using Args = std::vector<corelib::Value>;
    // The untyped call: takes the argument array, returns the result (none for a procedure).
    using Call = std::function<corelib::Value(const Args&)>;

    // Takes the next serial (the first task gets 1). A task without a call is done at once.
    ThreadTask(Call call, Args args);

    // Runs the call once: a second Do(), or Do() on an abandoned task, does nothing. An
    // exception from the call is logged as an exception entry and leaves no result.
    void Do();

    // Gives up on a task that has not started; true when it will now never run.
    bool Abandon();

    int32_t id() const { return id_; }
    // 0 while pending, 1 once run.
    float process() const override { return state_.load(std::memory_order_acquire) == kDone ? 1.0f : 0.0f; }
    // True once run, or once abandoned.
    bool isDone() const override { return state_.load(std::memory_order_acquire) >= kDone; }
    // A thread task never stalls.
    bool isTimeOut() const override { return false; }
    std::string processMsg() const override { return {}; }
    // True when it has run and its result is readable.
    bool hasRun() const { return state_.load(std::memory_order_acquire) == kDone; }
    bool isAbandoned() const { return state_.load(std::memory_order_acquire) == kAbandoned; }
    // The call's result; none before the run, for a procedure, or when the call failed.
    corelib::Value returnObject() const;

    // Serial the next task will get.
    static int32_t PeekNextId();

private:
    enum : int { kPending = 0, kRunning = 1, kDone = 2, kAbandoned = 3 };

    Call mDelegate;
    Args mArgs;
    corelib::Value mReturnObject;
    const int32_t id_;
    std::atomic<int> state_;
};

using ThreadTaskPtr = std::shared_ptr<ThreadTask>;

}  // namespace vask
