#pragma once
// A lenient JSON reader and writer. A table has an array part and a named part at the same
// time; every scalar is kept as text, exactly as read. The parser never validates: it reads
// whatever structure the brackets, quotes and separators suggest.
//
// A table keeps its tree (the tables and scalars it parsed or made, names and scalar text) in
// one arena of its own, freed when the table and every node taken out of it are gone: a node
// handed out keeps the arena alive, and the text it shows (`value()`, member names) lives as
// long as the node or table it was read from. Tables inside a parsed tree are read-only.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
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
class JsonArena;
using JsonNodePtr = std::shared_ptr<JsonNode>;

namespace detail {

void* ArenaTake(JsonArena& arena, std::size_t size, std::size_t align);

// A growable array of trivially copyable items in an arena: storage outgrown stays in the
// arena until it is freed.
template <class T>
class ArenaArray {
public:
    uint32_t size() const { return size_; }
    uint32_t capacity() const { return cap_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

    void reserve(JsonArena& arena, std::size_t n) {
        if (n <= cap_) return;
        auto* grown = static_cast<T*>(ArenaTake(arena, n * sizeof(T), alignof(T)));
        if (size_) std::memcpy(static_cast<void*>(grown), data_, size_ * sizeof(T));
        data_ = grown;
        cap_ = static_cast<uint32_t>(n);
    }
    // New items are value-initialised.
    void resize(JsonArena& arena, std::size_t n) {
        reserve(arena, n);
        for (std::size_t i = size_; i < n; ++i) new (data_ + i) T();
        size_ = static_cast<uint32_t>(n);
    }
    // Room must have been reserved.
    void push_back(const T& item) { data_[size_++] = item; }

private:
    T* data_ = nullptr;
    uint32_t size_ = 0;
    uint32_t cap_ = 0;
};

// A node held by a table: a node of the table's own arena (no count), or a counted node, whose
// handle sits in a box on the heap. Copies share the box; the table releases it once.
class NodeRef {
public:
    NodeRef() = default;
    static NodeRef InArena(JsonNode* node) { return NodeRef(reinterpret_cast<uintptr_t>(node)); }
    static NodeRef Counted(JsonNodePtr node) {
        return NodeRef(reinterpret_cast<uintptr_t>(new JsonNodePtr(std::move(node))) | kCounted);
    }
    explicit operator bool() const { return bits_ != 0; }
    bool counted() const { return (bits_ & kCounted) != 0; }
    JsonNodePtr* box() const { return reinterpret_cast<JsonNodePtr*>(bits_ & ~kCounted); }
    JsonNode* get() const { return counted() ? box()->get() : reinterpret_cast<JsonNode*>(bits_); }
    // Drops the box of a counted node; the ref is empty afterwards.
    void Release() {
        if (counted()) delete box();
        bits_ = 0;
    }

private:
    static constexpr uintptr_t kCounted = 1;
    explicit NodeRef(uintptr_t bits) : bits_(bits) {}
    uintptr_t bits_ = 0;
};

}  // namespace detail

class JsonNode {
public:
    virtual ~JsonNode() = default;

    virtual std::string ToString() const { return ToJson(); }
    // The scalar text; none for a table or a member written without a value. The text lives as
    // long as the node.
    virtual std::optional<std::string_view> value() const;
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
        // A value holding a copy of `val`.
        Value(bool isStr, std::optional<std::string> val);
        ~Value() override;
        Value(const Value&) = delete;
        Value& operator=(const Value&) = delete;

        std::optional<std::string_view> value() const override;
        void ToJson(std::string& sb) const override;
        using JsonNode::ToJson;
        bool isStr() const { return mIsStr; }

    private:
        friend class JsonTable;
        struct InArena {};
        // A value whose text lives in a table's arena.
        Value(InArena, bool isStr, bool has, std::string_view text, JsonArena& arena);

        const char* mText = nullptr;
        uint32_t mLength = 0;
        bool mIsStr;
        bool mHas;
        bool mOwnsText = false;
    };

    // One named entry. The chain heads live beside the slots (there are as many buckets as
    // slots): `head` is 1 + the first slot of the chain of bucket <this slot's index>, 0 for
    // an empty chain.
    struct Node {
        int32_t hash = 0;
        int32_t next = -1;
        int32_t head = 0;
        uint32_t nameLength = 0;
        const char* name = nullptr;  // in the table's arena
        detail::NodeRef value;
        std::string_view Name() const { return {name, nameLength}; }
    };

    JsonTable();
    JsonTable(int32_t arrSize, int32_t tbSize);
    // Parses `json` into this table; an empty text gives an empty table. Raises
    // InvalidOperationException for a closing bracket that must store a value while no table
    // is open, FormatException for a bad "\u" sequence.
    explicit JsonTable(std::string_view json);
    ~JsonTable() override;

    JsonTable(const JsonTable&) = delete;
    JsonTable& operator=(const JsonTable&) = delete;

    int32_t ArrayCount() const { return static_cast<int32_t>(mArray.size()); }
    // Bytes the table's arena has taken (the tree's own storage; counted nodes not included).
    std::size_t ArenaBytes() const;
    int32_t TableCount() const { return mTbCount; }

    JsonNodePtr operator[](int32_t index) const override;
    JsonNodePtr FindValue(int32_t index) const { return (*this)[index]; }
    JsonNodePtr FindValue(std::string_view name) const;
    std::optional<std::string> GetString(std::string_view name) const;
    int32_t GetInt(std::string_view name) const;

    // Appends to the array part; none is ignored.
    void Add(JsonNodePtr val);
    // Appends a boxed value as unquoted text (a string as it is, anything else as its text
    // form); none is ignored. Nodes go through Add(JsonNodePtr).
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
    template <class Access>
    class LiveRange;
    struct NamedAccess;
    struct NodeAccess;
    struct PairAccess;
    using NamedRange = LiveRange<NamedAccess>;
    using NodeRange = LiveRange<NodeAccess>;
    using PairRange = LiveRange<PairAccess>;
    struct Pair {
        int32_t position;       // -1 for a named entry
        std::string_view name;  // empty for an array element
        JsonNodePtr node;
    };
    // Named entries in slot order (the array part is not included).
    NamedRange GetEnumerator() const;
    // Array elements in order, then the named entries' nodes.
    NodeRange Nodes() const;
    // Array elements as (position, node), then named entries as (name, node).
    PairRange Pairs() const;

private:
    struct InArena {};
    class NameCache;
    // A table inside a parsed tree, in `arena`.
    JsonTable(InArena, JsonArena* arena);

    void Parse(std::string_view json);
    int32_t SlotCount() const { return static_cast<int32_t>(mTable.size()); }
    int32_t FindSlot(std::string_view name, int32_t hash) const;
    const JsonNode* FindNode(std::string_view name) const;
    // `node` as callers hold it: a node of the own arena gets a handle that keeps the arena.
    JsonNodePtr Share(detail::NodeRef node) const;
    // `val` as the table holds it: a node made by the table's arena without a count stays so.
    static detail::NodeRef Hold(JsonNodePtr val);
    void AddRef(detail::NodeRef ref);
    void InsertRef(std::string_view name, detail::NodeRef value, bool add, NameCache* names);
    // Releases the counted nodes this table holds.
    void ReleaseCounted();
    // A value or table made in the arena, held without a count.
    detail::NodeRef NewValue(bool isStr, bool has, std::string_view text);
    JsonTable* NewTable();

    std::shared_ptr<JsonArena> mOwnArena;  // none for a table inside a tree; released last
    JsonArena* mArena;
    detail::ArenaArray<detail::NodeRef> mArray;
    detail::ArenaArray<Node> mTable;
    int32_t mLastIdx = 0;
    int32_t mTbCount = 0;
};

// A forward range over a live table: the count and the items are read at every step.
template <class Access>
class JsonTable::LiveRange {
public:
    class iterator {
    public:
        iterator(const JsonTable* t, int64_t i) : t_(t), i_(i) {}
        decltype(auto) operator*() const { return Access::At(*t_, i_); }
        iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const iterator& o) const { return i_ < Access::Count(*t_) && i_ != o.i_; }

    private:
        const JsonTable* t_;
        int64_t i_;
    };
    explicit LiveRange(const JsonTable* t) : t_(t) {}
    iterator begin() const { return {t_, 0}; }
    iterator end() const { return {t_, INT64_MAX}; }

private:
    const JsonTable* t_;
};

struct JsonTable::NamedAccess {
    static int64_t Count(const JsonTable& t) { return t.mLastIdx; }
    static std::pair<std::string_view, JsonNodePtr> At(const JsonTable& t, int64_t i) {
        const Node& n = t.mTable[static_cast<size_t>(i)];
        return {n.Name(), t.Share(n.value)};
    }
};

struct JsonTable::NodeAccess {
    static int64_t Count(const JsonTable& t) { return static_cast<int64_t>(t.mArray.size()) + t.mLastIdx; }
    static JsonNodePtr At(const JsonTable& t, int64_t i) {
        const auto arr = static_cast<int64_t>(t.mArray.size());
        return t.Share(i < arr ? t.mArray[static_cast<size_t>(i)] : t.mTable[static_cast<size_t>(i - arr)].value);
    }
};

struct JsonTable::PairAccess {
    static int64_t Count(const JsonTable& t) { return NodeAccess::Count(t); }
    static Pair At(const JsonTable& t, int64_t i) {
        const auto arr = static_cast<int64_t>(t.mArray.size());
        if (i < arr) return {static_cast<int32_t>(i), {}, t.Share(t.mArray[static_cast<size_t>(i)])};
        const Node& n = t.mTable[static_cast<size_t>(i - arr)];
        return {-1, n.Name(), t.Share(n.value)};
    }
};

inline JsonTable::NamedRange JsonTable::GetEnumerator() const { return NamedRange(this); }
inline JsonTable::NodeRange JsonTable::Nodes() const { return NodeRange(this); }
inline JsonTable::PairRange JsonTable::Pairs() const { return PairRange(this); }

}  // namespace vask::json
