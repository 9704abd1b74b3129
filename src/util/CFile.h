#pragma once
// A C stream that closes itself.

#include <cstdio>
#include <memory>

namespace vask::util {

struct FileCloser {
    void operator()(std::FILE* f) const noexcept {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace vask::util
