// Parses arbitrary text as a JSON object tree, walks it and prints it back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/corelib/Exceptions.h"
#include "util/JsonObject.h"

namespace {

std::size_t Walk(const vask::json::JsonObject& node, int depth) {
    std::size_t n = 1;
    if (node.hasChild() != (node.type() == vask::json::JsonObject::Type::Array ||
                            node.type() == vask::json::JsonObject::Type::Object)) {
        __builtin_trap();
    }
    for (std::int32_t i = 0; i < node.childCount(); ++i) n += Walk(*node.GetChild(i), depth + 1);
    if (node.GetChild(node.childCount()) != nullptr) __builtin_trap();
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool checkName = (data[0] & 1) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        const vask::json::JsonObject root(text, checkName);
        Walk(root, 0);
        const std::string printed = root.ToString();
        // The printed form parses again.
        const vask::json::JsonObject again(printed, checkName);
        Walk(again, 0);
    } catch (const corelib::FormatException&) {
        // depth limit or a lone quote
    }
    return 0;
}
