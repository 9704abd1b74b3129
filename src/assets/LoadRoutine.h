#pragma once
// A resumable routine advanced by hand, one step per call. Dropping it destroys its frame, so
// whatever the routine holds open (a web request, a file) is released with it.

#include <coroutine>
#include <exception>
#include <utility>

namespace vask {

class LoadRoutine {
public:
    struct promise_type {
        std::exception_ptr error;
        LoadRoutine get_return_object() { return LoadRoutine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        // A step ends at every co_yield.
        std::suspend_always yield_value(bool) noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };

    LoadRoutine() = default;
    LoadRoutine(LoadRoutine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    LoadRoutine& operator=(LoadRoutine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    LoadRoutine(const LoadRoutine&) = delete;
    LoadRoutine& operator=(const LoadRoutine&) = delete;
    ~LoadRoutine() { Reset(); }

    explicit operator bool() const noexcept { return static_cast<bool>(h_); }
    bool finished() const noexcept { return !h_ || h_.done(); }

    // Runs to the next wait; true while further steps remain. An exception from the step is
    // rethrown here after the routine's frame has been released.
    bool Step() {
        if (finished()) return false;
        h_.resume();
        if (h_.done()) {
            std::exception_ptr e = std::exchange(h_.promise().error, nullptr);
            if (e) {
                Reset();
                std::rethrow_exception(e);
            }
            return false;
        }
        return true;
    }

    void Reset() noexcept {
        if (h_) std::exchange(h_, {}).destroy();
    }

private:
    explicit LoadRoutine(std::coroutine_handle<promise_type> h) : h_(h) {}
    std::coroutine_handle<promise_type> h_;
};

}  // namespace vask
