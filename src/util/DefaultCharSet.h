#pragma once
// The fixed set of UTF-16 units that the game's fonts can display.

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace vask::util {

class DefaultCharSet {
public:
    // True at the first UTF-16 unit of `str` that is outside the set; false for none, empty
    // text, or text whose every unit is in the set. Each half of a surrogate pair is a unit
    // outside the set.
    static bool HasInvisibleChar(std::string_view str);
    template <typename O>
        requires std::same_as<std::remove_cvref_t<O>, std::optional<std::string>>
    static bool HasInvisibleChar(const O& str) {
        return str.has_value() && HasInvisibleChar(std::string_view(*str));
    }
    static bool HasInvisibleChar(std::u16string_view str);

    // Membership of one unit.
    static bool Contains(char16_t unit);
    // Number of units in the set.
    static std::size_t Count();
};

}  // namespace vask::util
