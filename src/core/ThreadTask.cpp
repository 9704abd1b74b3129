/*
 * Runs a stored call at most once and publishes its result across threads. The atomic state
 * decides who may act: Do() and Abandon() both start from pending, so just one of them can win.
 */
#include "core/ThreadTask.h"

#include "core/CoreLog.h"

namespace vask {

namespace {
std::atomic<int32_t> gNextId{1};
}

// state_ tests the member, not the moved-from parameter, and so relies on mDelegate being declared
// first.
ThreadTask::ThreadTask(Call call, Args args)
    : mDelegate(std::move(call)),
      mArgs(std::move(args)),
      id_(gNextId.fetch_add(1, std::memory_order_relaxed)),
      state_(mDelegate ? kPending : kDone) {
    if (!mDelegate) mArgs.clear();
}

int32_t ThreadTask::PeekNextId() { return gNextId.load(std::memory_order_relaxed); }

void ThreadTask::Do() {
    int expected = kPending;
    if (!state_.compare_exchange_strong(expected, kRunning, std::memory_order_acq_rel)) return;
    try {
        mReturnObject = mDelegate(mArgs);
    } catch (...) {
        mReturnObject = corelib::Value();
        corelog::Exception(std::current_exception());
    }
    // Frees the call and its captures on the running thread, before waiters see the task as done.
    mDelegate = nullptr;
    mArgs.clear();
    // The result is written before the task counts as done.
    state_.store(kDone, std::memory_order_release);
}

bool ThreadTask::Abandon() {
    int expected = kPending;
    return state_.compare_exchange_strong(expected, kAbandoned, std::memory_order_acq_rel);
}

corelib::Value ThreadTask::returnObject() const {
    if (state_.load(std::memory_order_acquire) != kDone) return {};
    return mReturnObject;
}

}  // namespace vask
