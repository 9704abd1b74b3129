#pragma once
// The runtime's own Lua code, embedded at build time from src/platform/lua/bootstrap/*.lua
// in the order the build lists them.

#include <cstddef>

namespace luart {

struct BootstrapScript {
    const char* name;
    const char* text;
    size_t size;
};

extern const BootstrapScript kBootstrapScripts[];
extern const size_t kBootstrapScriptCount;

}  // namespace luart
