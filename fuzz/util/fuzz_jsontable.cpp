// Lenient JSON table parser: any input either parses or raises one of the documented errors,
// and whatever parses can be printed and walked.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/corelib/Exceptions.h"
#include "util/JsonTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        vask::json::JsonTable table(text);
        const std::string printed = table.ToJson();
        for (const auto& node : table.Nodes()) {
            if (node) (void)node->intValue();
        }
        try {
            vask::json::JsonTable again(printed);
            (void)again.ToJson();
        } catch (const corelib::InvalidOperationException&) {
        } catch (const corelib::FormatException&) {
        }
    } catch (const corelib::InvalidOperationException&) {
    } catch (const corelib::FormatException&) {
    }
    return 0;
}
