#pragma once
// The object-template text format, version 1 (docs/formats.md), as a plain tree: scene objects
// with their settings, components with field values, and children. Field values are literals,
// references to objects or components of the same template (by local id), or references to
// assets (by name). ParseTemplate checks the syntax, the ids and the references; turning the
// tree into scene objects is ObjectTemplate's work.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvex {

struct TemplateValue {
    enum class Kind { None, Bool, Number, String, Tuple, Array, LocalRef, AssetRef };
    Kind kind = Kind::None;
    bool boolean = false;
    // Number: the literal text; String and AssetRef: the text.
    std::string text;
    // Tuple: the numbers.
    std::vector<double> numbers;
    // Array: the elements.
    std::vector<TemplateValue> elements;
    // LocalRef: the local id.
    std::int32_t ref = 0;
};

struct TemplateField {
    std::string name;
    TemplateValue value;
    int line = 0;
};

struct TemplateComponent {
    std::int32_t id = 0;
    std::string typeName;
    std::vector<TemplateField> fields;
    int line = 0;
};

struct TemplateObject {
    std::int32_t id = 0;
    std::string name;
    bool active = true;
    int layer = 0;
    std::string tag = "Untagged";
    // Local placement of the transform.
    double position[3] = {0, 0, 0};
    double euler[3] = {0, 0, 0};
    double scale[3] = {1, 1, 1};
    std::vector<TemplateComponent> components;
    std::vector<TemplateObject> children;
    int line = 0;
};

struct TemplateDocument {
    int version = 1;
    TemplateObject root;
};

class TemplateText {
public:
    static constexpr int kVersion = 1;
    static constexpr int kMaxDepth = 64;

    // Throws corelib::FormatException "template line N: ..." for any error.
    static TemplateDocument Parse(std::string_view text);
    static std::string Write(const TemplateDocument& doc);

    // Field lines ("name = value", one a line, blank lines and // comments allowed) as data
    // objects store them. Local references are refused there.
    static std::vector<TemplateField> ParseFields(std::string_view text);
    static std::string WriteFields(const std::vector<TemplateField>& fields);

    static std::string WriteValue(const TemplateValue& v);
    // A quoted string literal with escapes.
    static std::string Quote(std::string_view s);
};

}  // namespace torvex
