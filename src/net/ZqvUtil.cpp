/*
 * Converts JSON text into typed values and typed values back into JSON. On the way in,
 * JsonToZqvObject parses the text and JsonToZqvData walks the nodes recursively, choosing each
 * type by trying parsers on the value's text; ValueArray does the same for arrays of plain values.
 * On the way out, AppendObject and ZqvDataToJson call each other for nested values and append to
 * one shared string. The trip does not keep everything: an empty array or object becomes a default
 * TypedValue, and a byte array is written as an empty list.
 */
#include "net/ZqvUtil.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <strings.h>

#include "platform/corelib/Text.h"
#include "util/JsonObject.h"

namespace vask {

using json::JsonObject;
using netclient::TypeCode;
using netclient::TypedArray;
using netclient::TypedObject;
using netclient::TypedValue;

namespace {

// Accepts the text only if all of it is a number that fits T: 12a fails, and so does 3000000000
// for int32_t. from_chars takes no leading plus sign, so one is removed first.
template <class T>
bool ParseInt(std::string_view s, T& out) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool ParseFloat(std::string_view s, float& out) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // from_chars also reads inf and nan; refusing them here leaves such words as text. A number
    // beyond the range of float, such as 1e50, fails through ec.
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

bool ParseBool(std::string_view s, bool& out) {
    // The length is checked first because a string_view need not end in a zero byte. Case is
    // ignored, so True passes too.
    if (s.size() == 4 && strncasecmp(s.data(), "true", 4) == 0) {
        out = true;
        return true;
    }
    if (s.size() == 5 && strncasecmp(s.data(), "false", 5) == 0) {
        out = false;
        return true;
    }
    return false;
}

// Every non-null child's value text parses by `parse`; null children give T{}.
template <class T, class Parse>
bool TryArray(const JsonObject& node, Parse parse, std::vector<T>& out) {
    const int32_t n = node.childCount();
    // Filled with T{} in advance, so skipped children keep their place in the array. After a false
    // return the content is partial and must not be used.
    out.assign(static_cast<size_t>(n), T{});
    for (int32_t i = 0; i < n; ++i) {
        const JsonObject* c = node.GetChild(i);
        if (!c || !c->value()) continue;
        T v{};
        if (!parse(*c->value(), v)) return false;
        out[static_cast<size_t>(i)] = v;
    }
    return true;
}

std::vector<std::string> Texts(const JsonObject& node) {
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(node.childCount()));
    for (int32_t i = 0; i < node.childCount(); ++i) {
        const JsonObject* c = node.GetChild(i);
        // A child without a value becomes an empty string, which keeps the indexes in line with
        // the JSON array.
        out.push_back(c && c->value() ? *c->value() : std::string());
    }
    return out;
}

// Needs at least one child and a non-null first one, which JsonToZqvData has made sure of. The
// first value picks the candidate types, and one misfit among the others rejects a candidate: 1, 2
// gives an int array, 1, 2.5 a float array, and 1, true a string array. If the first child has no
// value, no parser accepts its empty text and the result is a string array.
TypedValue ValueArray(const JsonObject& node) {
    const JsonObject* c0 = node.GetChild(0);
    const std::string v0 = c0->value().value_or(std::string());
    {
        int32_t i;
        std::vector<int32_t> a;
        if (ParseInt(v0, i) && TryArray<int32_t>(node, ParseInt<int32_t>, a)) return TypedValue::IntArray(std::move(a));
    }
    {
        float f;
        std::vector<float> a;
        if (ParseFloat(v0, f) && TryArray<float>(node, ParseFloat, a)) return TypedValue::FloatArray(std::move(a));
    }
    {
        int64_t l;
        std::vector<int64_t> a;
        if (ParseInt(v0, l)) {
            if (TryArray<int64_t>(node, ParseInt<int64_t>, a)) return TypedValue::LongArray(std::move(a));
            // A first value that reads as a whole number cannot be a bool, so the bool test is
            // skipped.
            return TypedValue::UtfStringArray(Texts(node));
        }
    }
    bool b;
    if (ParseBool(v0, b)) {
        // Starts as false, which is what children without a value keep.
        std::vector<bool> out(static_cast<size_t>(node.childCount()), false);
        for (int32_t i = 0; i < node.childCount(); ++i) {
            const JsonObject* c = node.GetChild(i);
            if (!c || !c->value()) continue;
            bool v;
            if (!ParseBool(*c->value(), v)) return TypedValue::UtfStringArray(Texts(node));
            out[static_cast<size_t>(i)] = v;
        }
        return TypedValue::BoolArray(std::move(out));
    }
    return TypedValue::UtfStringArray(Texts(node));
}

template <class T>
void AppendList(std::string& out, const std::vector<T>& v) {
    out += '[';
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) out += ',';
        // Each element is wrapped as a single value and sent through ZqvDataToJson, so lists
        // follow the same rules for digits, escapes and non-finite numbers as single values. The
        // branch is chosen at compile time from T; the last one takes strings.
        ZqvUtil::ZqvDataToJson(out, [&] {
            if constexpr (std::is_same_v<T, bool>) return TypedValue::Bool(v[i]);
            else if constexpr (std::is_same_v<T, int16_t>) return TypedValue::Short(v[i]);
            else if constexpr (std::is_same_v<T, int32_t>) return TypedValue::Int(v[i]);
            else if constexpr (std::is_same_v<T, int64_t>) return TypedValue::Long(v[i]);
            else if constexpr (std::is_same_v<T, float>) return TypedValue::Float(v[i]);
            else if constexpr (std::is_same_v<T, double>) return TypedValue::Double(v[i]);
            else return TypedValue::UtfString(v[i]);
        }());
    }
    out += ']';
}

// A JSON string: escapes as JSON requires, and ill-formed UTF-8 as U+FFFD (one per maximal
// ill-formed subpart), so the text is always valid JSON.
void AppendJsonString(std::string& out, const std::string& s) {
    // Plain ASCII is quoted directly. The first byte from 0x80 up sends the whole string through
    // UTF-16 and back, which replaces bad sequences, and the return keeps it from being written
    // twice. The loop variable must be unsigned, as a signed char would never reach 0x80.
    for (unsigned char c : s) {
        if (c >= 0x80) {
            out += netclient::QuotedText(corelib::ToUtf8(corelib::ToUtf16(s)));
            return;
        }
    }
    out += netclient::QuotedText(s);
}

void AppendReal(std::string& out, double v, int digits) {
    // JSON has no form for infinity or NaN.
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    out += ZqvUtil::FormatGeneral(v, digits);
}

}  // namespace

void ZqvUtil::AppendObject(std::string& out, const TypedObject& obj) {
    out += '{';
    bool first = true;
    for (const auto& [k, v] : obj.entries()) {
        // The comma goes before each entry except the first, so none trails and an object without
        // entries gives just the braces.
        if (!first) out += ',';
        first = false;
        AppendJsonString(out, k);
        out += ':';
        ZqvDataToJson(out, v);
    }
    out += '}';
}

std::string ZqvUtil::FormatGeneral(double v, int digits) {
    char buf[48];
    // digits counts significant digits, not decimals: with 7, 0.5 gives 0.5 and 12345678 gives
    // 1.234568E+07, which is still valid JSON. snprintf follows the C locale setting, so a decimal
    // comma is turned into a point below.
    std::snprintf(buf, sizeof buf, "%.*G", digits, v);
    for (char* p = buf; *p; ++p)
        if (*p == ',') *p = '.';
    return buf;
}

TypedValue ZqvUtil::JsonToZqvData(const JsonObject* node) {
    if (!node) return {};
    switch (node->type()) {
        case JsonObject::Type::Array: {
            const int32_t n = node->childCount();
            if (n == 0) return {};
            const JsonObject::Type t0 = node->GetChild(0)->type();
            // Only plain values and strings can form a typed array. Arrays of objects or of arrays
            // take the general path even when all their elements are alike.
            bool same = t0 == JsonObject::Type::Value || t0 == JsonObject::Type::String;
            for (int32_t i = 1; same && i < n; ++i) {
                const JsonObject* c = node->GetChild(i);
                // A null child pointer does not count as a different type.
                if (c && c->type() != t0) same = false;
            }
            if (!same) {
                auto arr = TypedArray::Create();
                arr->Reserve(static_cast<size_t>(n));
                // Each element gets its own type here: 1 and "a" become an Int and a UtfString in
                // one TypedArray.
                for (int32_t i = 0; i < n; ++i) arr->Add(JsonToZqvData(node->GetChild(i)));
                return TypedValue::Array(std::move(arr));
            }
            if (t0 == JsonObject::Type::String) return TypedValue::UtfStringArray(Texts(*node));
            return ValueArray(*node);
        }
        case JsonObject::Type::Object: {
            const int32_t n = node->childCount();
            if (n == 0) return {};
            auto obj = TypedObject::Create();
            for (int32_t i = 0; i < n; ++i) {
                const JsonObject* c = node->GetChild(i);
                // An entry needs a name to be stored, so children with a missing or empty one are
                // left out.
                if (!c || !c->name() || c->name()->empty()) continue;
                obj->Put(*c->name(), JsonToZqvData(c));
            }
            return TypedValue::Object(std::move(obj));
        }
        default: {
            if (!node->value()) return {};
            const std::string& s = *node->value();
            // Quoted text stays text even if it looks like a number; the parsers below see only
            // unquoted values.
            if (node->type() == JsonObject::Type::String) return TypedValue::UtfString(s);
            int32_t i;
            // The order of the attempts decides the type: 12 gives an Int and 1.5 a Float, while
            // 1e50 passes none of them and stays text.
            if (ParseInt(s, i)) return TypedValue::Int(i);
            float f;
            if (ParseFloat(s, f)) return TypedValue::Float(f);
            int64_t l;
            if (ParseInt(s, l)) return TypedValue::Long(l);
            bool b;
            if (ParseBool(s, b)) return TypedValue::Bool(b);
            return TypedValue::UtfString(s);
        }
    }
}

std::shared_ptr<TypedObject> ZqvUtil::JsonToZqvObject(std::string_view json) {
    if (json.empty()) return nullptr;
    JsonObject root(json);
    TypedValue v = JsonToZqvData(&root);
    if (v.code() == TypeCode::NULL_VALUE) return nullptr;
    if (v.code() == TypeCode::OBJECT) {
        if (auto* o = v.If<std::shared_ptr<TypedObject>>()) return *o;
    }
    // Callers receive an object, so any other top-level value is wrapped: the text [1,2] becomes
    // an object whose "dat" holds an int array.
    auto obj = TypedObject::Create();
    obj->Put("dat", std::move(v));
    return obj;
}

std::optional<std::string> ZqvUtil::ZqvObjectToJson(const TypedObject* obj) {
    // No object gives no text, which callers can tell apart from the braces of an object without
    // entries.
    if (!obj) return std::nullopt;
    std::string out;
    out.reserve(256);
    AppendObject(out, *obj);
    return out;
}

void ZqvUtil::ZqvDataToJson(std::string& out, const TypedValue& value) {
    const auto& c = value.content();
    if (!value.HasContent() || value.code() == TypeCode::NULL_VALUE) {
        out += "null";
        return;
    }
    // The branch follows the type actually held, not the type code. A float gets 7 digits, so that
    // 0.1 is written as 0.1 and not as its widened double value 0.100000001490116; a double gets
    // 15.
    if (auto* b = std::get_if<bool>(&c)) out += *b ? "true" : "false";
    else if (auto* u8 = std::get_if<uint8_t>(&c)) out += std::to_string(*u8);
    else if (auto* i16 = std::get_if<int16_t>(&c)) out += std::to_string(*i16);
    else if (auto* i32 = std::get_if<int32_t>(&c)) out += std::to_string(*i32);
    else if (auto* i64 = std::get_if<int64_t>(&c)) out += std::to_string(*i64);
    else if (auto* f = std::get_if<float>(&c)) AppendReal(out, static_cast<double>(*f), 7);
    else if (auto* d = std::get_if<double>(&c)) AppendReal(out, *d, 15);
    else if (auto* s = std::get_if<std::string>(&c)) AppendJsonString(out, *s);
    else if (auto* vb = std::get_if<std::vector<bool>>(&c)) AppendList(out, *vb);
    else if (std::get_if<std::vector<uint8_t>>(&c)) out += "[]";
    else if (auto* vs = std::get_if<std::vector<int16_t>>(&c)) AppendList(out, *vs);
    else if (auto* vi = std::get_if<std::vector<int32_t>>(&c)) AppendList(out, *vi);
    else if (auto* vl = std::get_if<std::vector<int64_t>>(&c)) AppendList(out, *vl);
    else if (auto* vf = std::get_if<std::vector<float>>(&c)) AppendList(out, *vf);
    else if (auto* vd = std::get_if<std::vector<double>>(&c)) AppendList(out, *vd);
    else if (auto* vt = std::get_if<std::vector<std::string>>(&c)) AppendList(out, *vt);
    else if (auto* a = std::get_if<std::shared_ptr<TypedArray>>(&c)) {
        // The content can be an array type with a null pointer inside, which is written as null
        // and not as an empty list; objects below are handled alike.
        if (!*a) {
            out += "null";
            return;
        }
        out += '[';
        bool first = true;
        for (const auto& e : (*a)->items()) {
            if (!first) out += ',';
            first = false;
            ZqvDataToJson(out, e);
        }
        out += ']';
    } else if (auto* o = std::get_if<std::shared_ptr<TypedObject>>(&c)) {
        if (!*o) {
            out += "null";
            return;
        }
        AppendObject(out, **o);
    } else if (std::get_if<netclient::ClassPayload>(&c)) {
        // A class payload is written as its dump text in one JSON string, so a reader gets a
        // string there, not an object.
        AppendJsonString(out, netclient::DumpValue(value));
    } else {
        out += "null";
    }
}

}  // namespace vask
