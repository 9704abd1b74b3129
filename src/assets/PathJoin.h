#pragma once
// Path joining of the asset system: a separator goes in only when the left part does not end in
// one; an empty part adds nothing.

#include <string>
#include <string_view>

namespace vask::detail {

inline std::string JoinPath(std::string_view a, std::string_view b) {
    if (a.empty()) return std::string(b);
    if (b.empty()) return std::string(a);
    std::string out(a);
    if (out.back() != '/' && out.back() != '\\') out.push_back('/');
    out.append(b);
    return out;
}

inline std::string JoinPath(std::string_view a, std::string_view b, std::string_view c) {
    return JoinPath(JoinPath(a, b), c);
}

}  // namespace vask::detail
