#pragma once
// Helpers of the web-request tests: a byte pattern and stepping the transfer loop.

#include <string>
#include <thread>

#include "platform/engine/web/WebRequest.h"

namespace webtest {

using torvex::WebRequest;
using torvex::WebRequests;

// Bytes 0..n-1 with a pattern that shows any shift.
inline std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

inline std::string Body(const WebRequest& r) {
    auto* h = r.downloadHandler();
    return h ? h->text() : std::string();
}

// Steps the transfer loop until `done` holds; a bounded number of steps, never a sleep.
template <class Pred>
bool StepUntil(Pred done) {
    for (long i = 0; i < 20'000'000; ++i) {
        if (done()) return true;
        WebRequests::StepAll();
        std::this_thread::yield();
    }
    return done();
}

inline bool Finish(WebRequest& r) {
    return StepUntil([&] { return r.isDone(); });
}

}  // namespace webtest
