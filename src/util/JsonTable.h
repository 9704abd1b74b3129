#pragma once
// A lenient JSON reader and writer. A table has an array part and a named part at the same
// time; every scalar is kept as text, exactly as read. The parser never validates: it reads
// whatever structure the brackets, quotes and separators suggest.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/corelib/Value.h"

namespace vask::json {

class JsonNode;
class JsonTable;
using JsonNodePtr = std::shared_ptr<JsonNode>;

class JsonNode {
public:
    virtual ~JsonNode() = default;

    virtual std::string ToString() const { return ToJson(); }
    // The scalar text; none for a table or a member written without a value.
    virtual const std::optional<std::string>& value() const;
    // `value` read as a decimal 32-bit integer; 0 when none, empty or not a number.
    virtual int32_t intValue() const;
    // The array element at `index`; none for a scalar or outside the array.
    virtual JsonNodePtr operator[](int32_t index) const;
    virtual void ToJson(std::string& sb) const;
    std::string ToJson() const;

    // The explicit conversions: none gives none / 0.
    static std::optional<std::string> ToText(const JsonNode* node);
    static int32_t ToInt(const JsonNode* node);

    virtual const JsonTable* AsTable() const { return nullptr; }
};

class JsonTable final : public JsonNode {
public:
    // A scalar leaf.
    class Value final : public JsonNode {
    public:
        Value(bool isStr, std::optional<std::string> val) : mIsStr(isStr), mVal(std::move(val)) {}
        const std::optional<std::string>& value() const override { return mVal; }
        void ToJson(std::string& sb) const override;
        using JsonNode::ToJson;
        bool isStr() const { return mIsStr; }

    private:
        bool mIsStr;
        std::optional<std::string> mVal;
    };

    // One named entry.
    struct Node {
        int32_t hash = 0;
        int32_t next = -1;
        std::string name;
        JsonNodePtr value;
    };

    JsonTable() = default;
    JsonTable(int32_t arrSize, int32_t tbSize);
    // Parses `json` into this table; an empty text gives an empty table. Raises
    // InvalidOperationException for a closing bracket that must store a value while no table
    // is open, FormatException for a bad "\u" sequence.
    explicit JsonTable(std::string_view json);
    ~JsonTable() override;

    JsonTable(const JsonTable&) = delete;
    JsonTable& operator=(const JsonTable&) = delete;

    int32_t ArrayCount() const { return static_cast<int32_t>(mArray.size()); }
    int32_t TableCount() const { return mTbCount; }

    JsonNodePtr operator[](int32_t index) const override;
    JsonNodePtr FindValue(int32_t index) const { return (*this)[index]; }
    JsonNodePtr FindValue(std::string_view name) const;
    std::optional<std::string> GetString(std::string_view name) const;
    int32_t GetInt(std::string_view name) const;

    // Appends to the array part; none is ignored.
    void Add(JsonNodePtr val);
    // Appends a boxed value as unquoted text (a string as it is, anything else as its text
    // form); none is ignored.
    void Add(const corelib::Value& val);
    // Adds a member, or with `add` false replaces the node of an existing one in its place.
    // Raises ArgumentException "Argument_AddingDuplicate" for an existing name with `add`
    // true, InvalidOperationException "json table is full, can not insert name - value" at the
    // capacity limit.
    void Insert(std::string_view name, JsonNodePtr value, bool add);
    void ResizeTable(int32_t size);
    void ResizeArray(int32_t min);

    void ToJson(std::string& sb) const override;
    using JsonNode::ToJson;
    const JsonTable* AsTable() const override { return this; }

    // Enumerations; they read the table live.
    // Named entries in slot order (the array part is not included).
    class NamedRange;
    NamedRange GetEnumerator() const;
    // Array elements in order, then the named entries' nodes.
    class NodeRange;
    NodeRange Nodes() const;
    // The untyped pairs: array elements as (position, node), then named entries as (name, node).
    struct Pair {
        int32_t position;          // -1 for a named entry
        const std::string* name;   // nullptr for an array element
        JsonNodePtr node;
    };
    class PairRange;
    PairRange Pairs() const;

private:
    void Parse(std::string_view json);
    int32_t SlotCount() const { return static_cast<int32_t>(mTable.size()); }
    int32_t FindSlot(std::string_view name, int32_t hash) const;

    std::vector<JsonNodePtr> mArray;
    std::vector<Node> mTable;
    std::vector<int32_t> mBuckets;
    int32_t mLastIdx = 0;
    int32_t mTbCount = 0;

    friend class NamedRange;
    friend class NodeRange;
    friend class PairRange;
};

// Index-based forward ranges over a live table.
class JsonTable::NamedRange {
public:
    class iterator {
    public:
        iterator(const JsonTable* t, int32_t i) : t_(t), i_(i) {}
        std::pair<const std::string&, const JsonNodePtr&> operator*() const {
            const Node& n = t_->mTable[static_cast<size_t>(i_)];
            return {n.name, n.value};
        }
        iterator& operator++() { ++i_; return *this; }
        bool operator!=(const iterator& o) const { return i_ < t_->mLastIdx && i_ != o.i_; }

    private:
        const JsonTable* t_;
        int32_t i_;
    };
    explicit NamedRange(const JsonTable* t) : t_(t) {}
    iterator begin() const { return {t_, 0}; }
    iterator end() const { return {t_, INT32_MAX}; }

private:
    const JsonTable* t_;
};

class JsonTable::NodeRange {
public:
    class iterator {
    public:
        iterator(const JsonTable* t, int64_t i) : t_(t), i_(i) {}
        const JsonNodePtr& operator*() const {
            const int64_t arr = static_cast<int64_t>(t_->mArray.size());
            return i_ < arr ? t_->mArray[static_cast<size_t>(i_)] : t_->mTable[static_cast<size_t>(i_ - arr)].value;
        }
        iterator& operator++() { ++i_; return *this; }
        bool operator!=(const iterator& o) const {
            return i_ < static_cast<int64_t>(t_->mArray.size()) + t_->mLastIdx && i_ != o.i_;
        }

    private:
        const JsonTable* t_;
        int64_t i_;
    };
    explicit NodeRange(const JsonTable* t) : t_(t) {}
    iterator begin() const { return {t_, 0}; }
    iterator end() const { return {t_, INT64_MAX}; }

private:
    const JsonTable* t_;
};

class JsonTable::PairRange {
public:
    class iterator {
    public:
        iterator(const JsonTable* t, int64_t i) : t_(t), i_(i) {}
        Pair operator*() const {
            const int64_t arr = static_cast<int64_t>(t_->mArray.size());
            if (i_ < arr) return {static_cast<int32_t>(i_), nullptr, t_->mArray[static_cast<size_t>(i_)]};
            const Node& n = t_->mTable[static_cast<size_t>(i_ - arr)];
            return {-1, &n.name, n.value};
        }
        iterator& operator++() { ++i_; return *this; }
        bool operator!=(const iterator& o) const {
            return i_ < static_cast<int64_t>(t_->mArray.size()) + t_->mLastIdx && i_ != o.i_;
        }

    private:
        const JsonTable* t_;
        int64_t i_;
    };
    explicit PairRange(const JsonTable* t) : t_(t) {}
    iterator begin() const { return {t_, 0}; }
    iterator end() const { return {t_, INT64_MAX}; }

private:
    const JsonTable* t_;
};

inline JsonTable::NamedRange JsonTable::GetEnumerator() const { return NamedRange(this); }
inline JsonTable::NodeRange JsonTable::Nodes() const { return NodeRange(this); }
inline JsonTable::PairRange JsonTable::Pairs() const { return PairRange(this); }

}  // namespace vask::json
