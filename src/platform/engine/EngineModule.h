#pragma once
// The code module that every engine class (scene classes and asset classes alike) registers its
// run-time type in.

#include <string_view>

namespace torvex {

inline constexpr std::string_view kEngineModule = "Torvex";

}  // namespace torvex
