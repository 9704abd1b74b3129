// JSON text to a typed object and back: whatever the input, the written text is one valid
// JSON object (strict parse, UTF-8 checked) or nothing at all.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "net/ZqvUtil.h"
#include "platform/corelib/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<netclient::TypedObject> obj;
    try {
        obj = vask::ZqvUtil::JsonToZqvObject(text);
    } catch (const corelib::FormatException&) {
        return 0;  // the reader refuses this text
    }
    if (!obj) return 0;
    const auto out = vask::ZqvUtil::ZqvObjectToJson(obj.get());
    if (!out) std::abort();
    rapidjson::Document d;
    d.Parse<rapidjson::kParseValidateEncodingFlag>(out->c_str(), out->size());
    if (d.HasParseError() || !d.IsObject()) {
        std::fprintf(stderr, "invalid output (%s at %zu): %s\n", rapidjson::GetParseError_En(d.GetParseError()),
                     d.GetErrorOffset(), out->c_str());
        std::abort();
    }
    return 0;
}
