#pragma once
// Lookup table of a reflected CRC polynomial: entry i is i shifted right eight times, XORed
// with the polynomial whenever the bit shifted out was 1.

#include <array>
#include <cstdint>

namespace vask::util::detail {

template <class T>
constexpr std::array<T, 256> MakeReflectedCrcTable(T polynomial) {
    std::array<T, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        T v = static_cast<T>(i);
        for (int k = 0; k < 8; ++k) v = (v & 1) ? static_cast<T>((v >> 1) ^ polynomial) : static_cast<T>(v >> 1);
        t[i] = v;
    }
    return t;
}

}  // namespace vask::util::detail
