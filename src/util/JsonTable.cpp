#include "util/JsonTable.h"

#include <algorithm>
#include <cstddef>
#include <functional>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Parse.h"
#include "platform/corelib/Text.h"
#include "util/HashHelpers.h"
#include "util/StringUtil.h"

namespace vask::json {

namespace {

const std::optional<std::string> kNoText;

// FNV-1a over the bytes.
int32_t NameHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (const char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return static_cast<int32_t>(h & 0x7FFFFFFFu);
}

void AppendQuoted(std::string& sb, std::string_view text) {
    sb.push_back('"');
    sb += util::StringUtil::Escape(text);
    sb.push_back('"');
}

}  // namespace

// --- JsonNode ----------------------------------------------------------------------------

const std::optional<std::string>& JsonNode::value() const { return kNoText; }

int32_t JsonNode::intValue() const {
    const auto& v = value();
    if (!v || v->empty()) return 0;
    int32_t result = 0;
    return corelib::TryParseInt32(*v, result) ? result : 0;
}

JsonNodePtr JsonNode::operator[](int32_t) const { return nullptr; }

void JsonNode::ToJson(std::string& sb) const {
    if (const auto& v = value()) sb += *v;
}

std::string JsonNode::ToJson() const {
    std::string sb;
    sb.reserve(256);
    ToJson(sb);
    return sb;
}

std::optional<std::string> JsonNode::ToText(const JsonNode* node) {
    return node ? node->value() : std::nullopt;
}

int32_t JsonNode::ToInt(const JsonNode* node) { return node ? node->intValue() : 0; }

void JsonTable::Value::ToJson(std::string& sb) const {
    if (!mVal) return;
    if (mIsStr) {
        AppendQuoted(sb, *mVal);
    } else {
        sb += *mVal;
    }
}

// --- JsonTable: construction and destruction -----------------------------------------------

JsonTable::JsonTable(int32_t arrSize, int32_t tbSize) {
    if (arrSize > 0) mArray.reserve(static_cast<size_t>(arrSize));
    if (tbSize > 0) ResizeTable(util::HashHelpers::GetPrime(tbSize));
}

JsonTable::JsonTable(std::string_view json) { Parse(json); }

JsonTable::~JsonTable() {
    // Shallow trees are released by plain recursion. Below a fixed depth the rest goes
    // through a work list, so deep nesting cannot exhaust the stack.
    thread_local int depth = 0;
    constexpr int kRecursionLimit = 128;
    if (depth < kRecursionLimit) {
        ++depth;
        mArray.clear();
        mTable.clear();
        --depth;
        return;
    }
    std::vector<JsonNodePtr> pending;
    auto takeTables = [&pending](JsonTable& t) {
        for (auto& n : t.mArray)
            if (n && n.use_count() == 1 && n->AsTable()) pending.push_back(std::move(n));
        for (auto& e : t.mTable)
            if (e.value && e.value.use_count() == 1 && e.value->AsTable()) pending.push_back(std::move(e.value));
    };
    takeTables(*this);
    while (!pending.empty()) {
        JsonNodePtr node = std::move(pending.back());
        pending.pop_back();
        takeTables(*const_cast<JsonTable*>(node->AsTable()));
    }
}

// --- Array part ----------------------------------------------------------------------------

JsonNodePtr JsonTable::operator[](int32_t index) const {
    if (index < 0 || index >= ArrayCount()) return nullptr;
    return mArray[static_cast<size_t>(index)];
}

void JsonTable::Add(JsonNodePtr val) {
    if (!val) return;
    if (mArray.size() == mArray.capacity()) ResizeArray(ArrayCount() + 1);
    mArray.push_back(std::move(val));
}

void JsonTable::Add(const corelib::Value& val) {
    if (val.IsNone()) return;
    const std::string* s = val.StringPtr();
    Add(std::make_shared<Value>(false, s ? *s : val.ToStringValue()));
}

void JsonTable::ResizeArray(int32_t min) {
    const auto capacity = static_cast<int64_t>(mArray.capacity());
    if (capacity == 0) {
        mArray.reserve(static_cast<size_t>(std::max(min, 4)));
        return;
    }
    if (capacity >= min) return;
    int64_t grown = capacity * 2;
    if (grown >= 0x7FEFFFFF) grown = 0x7FEFFFFF;
    if (grown < min) grown = min;
    mArray.reserve(static_cast<size_t>(grown));
}

// --- Named part ----------------------------------------------------------------------------

int32_t JsonTable::FindSlot(std::string_view name, int32_t hash) const {
    if (mTable.empty()) return -1;
    const size_t b = static_cast<size_t>(hash) % mTable.size();
    for (int32_t i = mTable[b].head - 1; i >= 0; i = mTable[static_cast<size_t>(i)].next) {
        const Node& n = mTable[static_cast<size_t>(i)];
        if (n.hash == hash && n.name == name) return i;
    }
    return -1;
}

JsonNodePtr JsonTable::FindValue(std::string_view name) const {
    const int32_t slot = FindSlot(name, NameHash(name));
    return slot < 0 ? nullptr : mTable[static_cast<size_t>(slot)].value;
}

std::optional<std::string> JsonTable::GetString(std::string_view name) const {
    const auto node = FindValue(name);
    return node ? node->value() : std::nullopt;
}

int32_t JsonTable::GetInt(std::string_view name) const {
    const auto node = FindValue(name);
    return node ? node->intValue() : 0;
}

void JsonTable::Insert(std::string_view name, JsonNodePtr value, bool add) {
    if (mTable.empty()) ResizeTable(util::HashHelpers::GetMinPrime());
    const int32_t hash = NameHash(name);
    const int32_t found = FindSlot(name, hash);
    if (found >= 0) {
        if (add) throw corelib::ArgumentException("Argument_AddingDuplicate");
        mTable[static_cast<size_t>(found)].value = std::move(value);
        return;
    }
    if (mLastIdx == SlotCount()) {
        ResizeTable(util::HashHelpers::ExpandPrime(SlotCount()));
        if (mLastIdx == SlotCount())
            throw corelib::InvalidOperationException("json table is full, can not insert name - value");
    }
    const size_t b = static_cast<size_t>(hash) % mTable.size();
    const int32_t slot = mLastIdx++;
    Node& n = mTable[static_cast<size_t>(slot)];
    n.hash = hash;
    n.next = mTable[b].head - 1;
    n.name.assign(name);
    n.value = std::move(value);
    mTable[b].head = slot + 1;
    ++mTbCount;
}

void JsonTable::ResizeTable(int32_t size) {
    if (size == SlotCount()) return;
    if (size < mLastIdx) throw corelib::ArgumentOutOfRangeException("size");
    // The first growth step (3 to 7 slots) needs no new storage.
    if (mTable.empty() && size < 7) mTable.reserve(7);
    mTable.resize(static_cast<size_t>(size));
    for (Node& n : mTable) n.head = 0;
    for (int32_t i = 0; i < mLastIdx; ++i) {
        Node& n = mTable[static_cast<size_t>(i)];
        const size_t b = static_cast<size_t>(n.hash) % static_cast<size_t>(size);
        n.next = mTable[b].head - 1;
        mTable[b].head = i + 1;
    }
}

// --- Printing ------------------------------------------------------------------------------

void JsonTable::ToJson(std::string& sb) const {
    // An explicit stack of open tables, so deep nesting cannot exhaust the stack.
    struct Frame {
        const JsonTable* table;
        size_t start;
        size_t next;  // array elements first, then slots
    };
    std::vector<Frame> stack;
    stack.push_back({this, sb.size(), 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        const JsonTable& t = *f.table;
        const size_t arr = t.mArray.size();
        const JsonNode* node = nullptr;
        if (f.next < arr) {
            node = t.mArray[f.next].get();
            sb.push_back(',');
        } else if (f.next < arr + static_cast<size_t>(t.mLastIdx)) {
            const Node& e = t.mTable[f.next - arr];
            sb.push_back(',');
            AppendQuoted(sb, e.name);
            sb.push_back(':');
            node = e.value.get();
            if (!node) throw corelib::NullReferenceException();
        } else {
            if (sb.size() > f.start) {
                const bool named = t.mTbCount > 0;
                sb[f.start] = named ? '{' : '[';
                sb.push_back(named ? '}' : ']');
            }
            stack.pop_back();
            continue;
        }
        ++f.next;
        if (const JsonTable* child = node->AsTable()) {
            stack.push_back({child, sb.size(), 0});
        } else {
            node->ToJson(sb);
        }
    }
}

// --- Parsing -------------------------------------------------------------------------------

namespace {

// The nodes a parse makes come from one arena: blocks that only grow, freed with the last node
// that holds them. Nodes still count their handles as ever; only their memory is pooled, so a
// parse does not pay one heap allocation per scalar and its tree sits close together.
class NodeArena {
public:
    void* Take(std::size_t size, std::size_t align) {
        std::size_t at = (used_ + align - 1) & ~(align - 1);
        if (blocks_.empty() || at + size > blockSize_) {
            // Blocks stay small enough to come from the heap rather than fresh mappings.
            blockSize_ = std::max(std::min<std::size_t>(blockSize_ * 2, kMaxBlock), size + align);
            blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(blockSize_));
            at = 0;
        }
        used_ = at + size;
        return blocks_.back().get() + at;
    }

private:
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    static constexpr std::size_t kMaxBlock = 64 * 1024;
    std::size_t blockSize_ = 4 * 1024;
    std::size_t used_ = 0;
};

template <class T>
struct ArenaAllocator {
    using value_type = T;
    std::shared_ptr<NodeArena> arena;

    explicit ArenaAllocator(std::shared_ptr<NodeArena> a) : arena(std::move(a)) {}
    template <class U>
    ArenaAllocator(const ArenaAllocator<U>& o) : arena(o.arena) {}
    T* allocate(std::size_t n) { return static_cast<T*>(arena->Take(n * sizeof(T), alignof(T))); }
    void deallocate(T*, std::size_t) noexcept {}
    template <class U>
    bool operator==(const ArenaAllocator<U>& o) const noexcept { return arena == o.arena; }
};

}  // namespace

void JsonTable::Parse(std::string_view json) {
    if (json.empty()) return;
    JsonTable* open = nullptr;
    std::vector<JsonTable*> stack;
    std::optional<std::string> name;
    std::optional<std::string> quoted;
    size_t tokenStart = 0;
    char quote = 0;
    bool escape = false;
    bool sawBackslash = false;
    bool expectValue = true;
    const ArenaAllocator<JsonNode> alloc(std::make_shared<NodeArena>());

    auto emit = [&](size_t end) {
        JsonNodePtr v;
        if (quoted) {
            v = std::allocate_shared<Value>(alloc, true, std::move(*quoted));
        } else if (end > tokenStart) {
            v = std::allocate_shared<Value>(alloc, false, std::string(corelib::TrimView(json.substr(tokenStart, end - tokenStart))));
        } else if (name) {
            v = std::allocate_shared<Value>(alloc, false, std::nullopt);
        } else {
            return;
        }
        if (!open) throw corelib::InvalidOperationException("json table: a value outside any table");
        if (name) {
            open->Insert(*name, std::move(v), false);
        } else {
            open->Add(std::move(v));
        }
    };

    for (size_t i = 0; i < json.size(); ++i) {
        if (quote && !escape) {
            // Skip plain text inside quotes in one go.
            while (i < json.size() && json[i] != quote && json[i] != '\\') ++i;
            if (i == json.size()) break;
        }
        const char c = json[i];
        if (quote) {
            // Bytes of a multi-byte character are never a quote or a backslash; the first one
            // clears the escape flag as the whole character would.
            if (escape) {
                escape = false;
            } else if (c == '\\') {
                escape = true;
                sawBackslash = true;
            } else if (c == quote) {
                const std::string_view text = json.substr(tokenStart, i - tokenStart);
                quoted = sawBackslash ? util::StringUtil::Unescape(text) : std::string(text);
                quote = 0;
                tokenStart = i + 1;
            }
            continue;
        }
        switch (c) {
            case '"':
            case '\'':
                quote = c;
                sawBackslash = false;
                tokenStart = i + 1;
                break;
            case ',':
                if (expectValue) {
                    if (!open) open = this;
                    emit(i);
                }
                name.reset();
                quoted.reset();
                expectValue = true;
                tokenStart = i + 1;
                break;
            case ':':
                if (expectValue && !name) {
                    if (quoted) {
                        name = std::move(quoted);
                    } else if (i > tokenStart) {
                        name = std::string(corelib::TrimView(json.substr(tokenStart, i - tokenStart)));
                    }
                    quoted.reset();
                    tokenStart = i + 1;
                }
                break;
            case '[':
            case '{':
                if (open) {
                    stack.push_back(open);
                    auto child = std::allocate_shared<JsonTable>(alloc);
                    JsonTable* raw = child.get();
                    if (name) {
                        open->Insert(*name, std::move(child), false);
                    } else {
                        open->Add(std::move(child));
                    }
                    open = raw;
                } else {
                    open = this;
                }
                name.reset();
                quoted.reset();
                tokenStart = i + 1;
                break;
            case ']':
            case '}':
                if (expectValue) emit(i);
                if (stack.empty()) {
                    open = nullptr;
                } else {
                    open = stack.back();
                    stack.pop_back();
                }
                name.reset();
                quoted.reset();
                expectValue = false;
                tokenStart = i + 1;
                break;
            default:
                break;
        }
    }
}

}  // namespace vask::json
