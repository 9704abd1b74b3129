/*
 * Generates |, & and ~ for a scoped enum by working on its underlying integer and casting back, so
 * flag sets keep their type and work in constant expressions. The result of & does not convert to
 * bool; compare it with a zero value of the enum.
 */
#pragma once
// Bitwise operators for a flag enum class, defined in the enum's own namespace.

#include <type_traits>

// ~ also sets bits that no enumerator names, so use its result as a mask with &.
#define CORELIB_FLAG_OPERATORS(E)                                                                \
    constexpr E operator|(E a, E b) {                                                            \
        return static_cast<E>(static_cast<std::underlying_type_t<E>>(a) |                        \
                              static_cast<std::underlying_type_t<E>>(b));                        \
    }                                                                                            \
    constexpr E operator&(E a, E b) {                                                            \
        return static_cast<E>(static_cast<std::underlying_type_t<E>>(a) &                        \
                              static_cast<std::underlying_type_t<E>>(b));                        \
    }                                                                                            \
    constexpr E operator~(E a) { return static_cast<E>(~static_cast<std::underlying_type_t<E>>(a)); }
