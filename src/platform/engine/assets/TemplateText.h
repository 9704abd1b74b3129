#pragma once
// The object-template text format, versions 1 and 2 (docs/formats.md), as a plain tree: scene
// objects with their settings (version 2: rect-transform placement), components with field
// values, and children; or (version 2) a scene: several top-level objects. Field values are
// literals, references to objects or components of the same template (by local id), references
// to assets (by name), and (version 2) records and persistent calls. Parse checks the syntax,
// the ids and the references; turning the tree into scene objects is ObjectTemplate's work.

#include <optional>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvex {

struct TemplateValue {
    enum class Kind { None, Bool, Number, String, Tuple, Array, LocalRef, AssetRef, Record, Call };
    Kind kind = Kind::None;
    bool boolean = false;
    // Bool: the flag; Call: whether the event's value is the argument.
    // Number: the literal text; String and AssetRef: the text; Call: the method name.
    std::string text;
    // Tuple: the numbers.
    std::vector<double> numbers;
    // Array: the elements. Record: the field values (names in fieldNames). Call: the target,
    // then the argument when there is one.
    std::vector<TemplateValue> elements;
    std::vector<std::string> fieldNames;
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

// Rect-transform placement (version 2); the defaults are a new rect transform's.
struct TemplateRect {
    double anchorMin[2] = {0.5, 0.5};
    double anchorMax[2] = {0.5, 0.5};
    double pivot[2] = {0.5, 0.5};
    double sizeDelta[2] = {100, 100};
    double anchoredPosition[2] = {0, 0};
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
    // Set: the object's transform is a rect transform placed so.
    std::optional<TemplateRect> rect;
    std::vector<TemplateComponent> components;
    std::vector<TemplateObject> children;
    int line = 0;
};

struct TemplateDocument {
    int version = 2;  // TemplateText::kVersion
    // An object template: its one root object.
    TemplateObject root;
    // A scene (version 2): its name and its top-level objects in order (root is unused).
    std::optional<std::string> scene;
    std::vector<TemplateObject> sceneObjects;
};

class TemplateText {
public:
    // The version Write puts on documents made in code; Parse reads 1 and 2.
    static constexpr int kVersion = 2;
    static constexpr int kMinVersion = 1;
    static constexpr int kMaxDepth = 64;

    // Throws corelib::FormatException "template line N: ..." for any error.
    static TemplateDocument Parse(std::string_view text);
    static std::string Write(const TemplateDocument& doc);

    // Field lines ("name = value", one a line, blank lines and // comments allowed) as data
    // objects store them, with every version-2 value. Local references are refused there.
    static std::vector<TemplateField> ParseFields(std::string_view text);
    static std::string WriteFields(const std::vector<TemplateField>& fields);

    static std::string WriteValue(const TemplateValue& v);
    // A quoted string literal with escapes.
    static std::string Quote(std::string_view s);
};

}  // namespace torvex
