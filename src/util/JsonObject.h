#pragma once
// A plain tree of JSON nodes that keeps each node's kind (bare text, quoted text, array,
// object) and the order of children. Scalars stay text ("true", "1.5" are bare values).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vask::json {

class JsonObject {
public:
    enum class Type : std::uint8_t { UnKnown = 0, Value = 1, String = 2, Array = 3, Object = 4 };

    // Most brackets one container may nest.
    static constexpr int kMaxDepth = 1000;

    // Parses `json`; with `checkName`, a leading quoted member name and colon become the
    // node's name. Throws corelib::FormatException for nesting deeper than kMaxDepth and for a
    // quoted value made of a single quote character.
    explicit JsonObject(std::string_view json, bool checkName = true);

    const std::optional<std::string>& name() const { return mName; }
    const std::optional<std::string>& value() const { return mValue; }
    Type type() const { return mType; }

    // The child at `index`, or nullptr.
    const JsonObject* GetChild(std::int32_t index) const;
    const JsonObject* operator[](std::int32_t index) const { return GetChild(index); }
    // Whether the node is a container (even an empty one).
    bool hasChild() const { return mList.has_value(); }
    std::int32_t childCount() const { return mList ? static_cast<std::int32_t>(mList->size()) : 0; }

    // Appends the node's JSON, with its member name when `name` is true.
    void ToString(std::string& sb, bool name) const;
    std::string ToString() const;

private:
    void ParseChildren(std::string_view s, bool childNames);

    std::optional<std::string> mName;
    std::optional<std::string> mValue;
    Type mType = Type::UnKnown;
    std::optional<std::vector<JsonObject>> mList;
};

}  // namespace vask::json
