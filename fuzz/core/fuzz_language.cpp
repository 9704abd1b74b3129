// The localisation file "dat_local": any bytes give a table of key=value lines, never a crash.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/L.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto table = vask::L::Parse(std::span<const std::uint8_t>(data, size));
    std::size_t total = 0;
    for (const auto& [key, value] : table) total += key.size() + value.size();
    if (total > size) __builtin_trap();  // nothing is made up
    return 0;
}
