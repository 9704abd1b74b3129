#pragma once
// JSON text to typed objects and back. Numbers are typed by what their text parses as (32-bit
// integer, then 32-bit float, then 64-bit integer, then boolean); homogeneous arrays become
// typed arrays; the writer puts no blanks and always gives valid JSON.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/netclient/TypedValue.h"

namespace vask::json {
class JsonObject;
}

namespace vask {

class ZqvUtil {
public:
    // None for an empty text or a root that converts to NULL; a root that is not an object is
    // wrapped as {"dat": value}. Parse errors are the JSON reader's.
    static std::shared_ptr<netclient::TypedObject> JsonToZqvObject(std::string_view json);
    static netclient::TypedValue JsonToZqvData(const json::JsonObject* node);

    static std::optional<std::string> ZqvObjectToJson(const netclient::TypedObject* obj);
    // Appends the JSON text of `value`. NaN and infinities are written as null.
    static void ZqvDataToJson(std::string& buffer, const netclient::TypedValue& value);

    // The general decimal form with `digits` significant digits ("1.5", "3E+09", "1E-05").
    static std::string FormatGeneral(double v, int digits);

private:
    static void AppendObject(std::string& out, const netclient::TypedObject& obj);
};

}  // namespace vask
