#include "assets/Url.h"

#include <mutex>
#include <random>

namespace vask {

namespace {

// One generator for every call, seeded once per process so that a restarted client does not
// repeat the queries of its last run.
struct Generator {
    std::mutex mutex;
    std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<int32_t> dist{0, 0x7FFFFFFF};
};

Generator& Gen() {
    static Generator g;
    return g;
}

}  // namespace

std::string Url::Dynamic(const std::string& url) {
    int32_t n;
    {
        std::lock_guard lock(Gen().mutex);
        n = Gen().dist(Gen().engine);
    }
    return url + "?" + std::to_string(n);
}

std::string Url::Dynamic(const std::string& url, const std::string& val) {
    if (val.empty()) return url;
    return url + "?" + val;
}

}  // namespace vask
