#pragma once
// The bytes of the built-in font's two faces (regular and bold), built into the engine.

#include <cstdint>
#include <span>

namespace torvex::detail {

std::span<const std::uint8_t> BuiltinFontRegular();
std::span<const std::uint8_t> BuiltinFontBold();

}  // namespace torvex::detail
