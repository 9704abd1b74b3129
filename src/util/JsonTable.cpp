/*
 * Reads lenient JSON into tables, looks members up and prints them again. Parse makes one pass
 * over the text, creates scalars and inner tables in the root table's arena, and files them
 * through AddRef and InsertRef. Named entries fill slots in order of arrival, with hash chains
 * threaded through the same slots. Nodes added from outside are boxed handles that must be
 * released by hand, whereas arena nodes go away with their blocks, without destructor calls. Share
 * turns either kind into a handle that a caller can keep.
 */
#include "util/JsonTable.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Parse.h"
#include "platform/corelib/Text.h"
#include "util/HashHelpers.h"
#include "util/StringUtil.h"

namespace vask::json {

// Blocks that only grow, freed together. A request above a quarter of a block gets a block of its
// own, so a large string or slot array wastes no block.
class JsonArena : public std::enable_shared_from_this<JsonArena> {
public:
    // `align` must be a power of two for the rounding to work: with 13 bytes used and an alignment
    // of 8, the item starts at 16. The memory is uninitialised.
    void* Take(std::size_t size, std::size_t align) {
        std::size_t at = (used_ + align - 1) & ~(align - 1);
        if (at + size > size_) {
            // The current block stays in use after a dedicated one, so its free end still serves
            // later small requests.
            if (size > kMaxBlock / 4) return Dedicated(size);
            // Sizes double up to kMaxBlock, so the first block normally has 256 bytes. A request
            // larger than the doubled size gets a block of exactly its own size.
            blockSize_ = std::max(std::min(blockSize_ * 2, kMaxBlock), size);
            blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(blockSize_));
            block_ = blocks_.back().get();
            size_ = blockSize_;
            at = 0;
        }
        used_ = at + size;
        // Counts the requested bytes only, without alignment padding or the unused ends of blocks.
        taken_ += size;
        return block_ + at;
    }

    std::size_t Taken() const { return taken_; }

    // A copy of `text` (not terminated); its length must fit the 32-bit lengths of the tree.
    const char* Copy(std::string_view text) {
        if (text.size() > UINT32_MAX) throw corelib::ArgumentOutOfRangeException("json table: a text over 4 GiB");
        // Empty text takes no storage. Callers keep a length of 0 beside the null pointer, which
        // still makes a valid empty view.
        if (text.empty()) return nullptr;
        auto* p = static_cast<char*>(Take(text.size(), 1));
        std::memcpy(p, text.data(), text.size());
        return p;
    }

private:
    void* Dedicated(std::size_t size) {
        taken_ += size;
        blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
        return blocks_.back().get();
    }

    // Blocks stay small enough to come from the heap rather than fresh mappings.
    static constexpr std::size_t kMaxBlock = 64 * 1024;
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    // The block being filled, owned by `blocks_`. Growing that vector moves the owners but not the
    // bytes, so pointers already given out stay valid.
    std::byte* block_ = nullptr;
    std::size_t size_ = 0;
    std::size_t used_ = 0;
    std::size_t taken_ = 0;
    std::size_t blockSize_ = 128;  // a small table takes little; a parse soon reaches full blocks
};

void* detail::ArenaTake(JsonArena& arena, std::size_t size, std::size_t align) { return arena.Take(size, align); }

// The member names a parse copied last: records of one shape share their names' copies.
class JsonTable::NameCache {
public:
    // Each hash has one possible place, and a different name landing there simply replaces the
    // older one. A hit compares hash, length and bytes, so a collision costs another copy but
    // never yields a wrong name. The copies belong to `arena`, so one cache must serve one arena
    // only.
    const char* Get(JsonArena& arena, std::string_view name, int32_t hash) {
        Seen& seen = seen_[static_cast<uint32_t>(hash) % kSize];
        if (seen.text && seen.hash == hash && seen.length == name.size() &&
            std::memcmp(seen.text, name.data(), name.size()) == 0)
            return seen.text;
        const char* copy = arena.Copy(name);
        if (copy) seen = {copy, static_cast<uint32_t>(name.size()), hash};
        return copy;
    }

private:
    struct Seen {
        const char* text = nullptr;
        uint32_t length = 0;
        int32_t hash = 0;
    };
    static constexpr uint32_t kSize = 64;
    Seen seen_[kSize];
};

namespace {

// FNV-1a over the bytes.
int32_t NameHash(std::string_view name) {
    uint32_t h = 2166136261u;
    // The cast to an unsigned byte keeps bytes above 127 from being sign-extended into the hash.
    for (const char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    // Clearing the top bit keeps the hash non-negative as an int32_t, so converting it to size_t
    // for the bucket modulo gives a small number.
    return static_cast<int32_t>(h & 0x7FFFFFFFu);
}

void AppendQuoted(std::string& sb, std::string_view text) {
    sb.push_back('"');
    sb += util::StringUtil::Escape(text);
    sb.push_back('"');
}

uint32_t Length32(std::size_t n) {
    if (n > UINT32_MAX) throw corelib::ArgumentOutOfRangeException("json table: a text over 4 GiB");
    return static_cast<uint32_t>(n);
}

}  // namespace

// --- JsonNode ----------------------------------------------------------------------------

std::optional<std::string_view> JsonNode::value() const { return std::nullopt; }

int32_t JsonNode::intValue() const {
    const auto v = value();
    if (!v || v->empty()) return 0;
    int32_t result = 0;
    return corelib::TryParseInt32(*v, result) ? result : 0;
}

JsonNodePtr JsonNode::operator[](int32_t) const { return nullptr; }

void JsonNode::ToJson(std::string& sb) const {
    if (const auto v = value()) sb += *v;
}

std::string JsonNode::ToJson() const {
    std::string sb;
    sb.reserve(256);
    ToJson(sb);
    return sb;
}

// The text is copied, so the result may outlive the node.
std::optional<std::string> JsonNode::ToText(const JsonNode* node) {
    if (!node) return std::nullopt;
    const auto v = node->value();
    return v ? std::optional<std::string>(std::in_place, *v) : std::nullopt;
}

int32_t JsonNode::ToInt(const JsonNode* node) { return node ? node->intValue() : 0; }

// --- JsonTable::Value --------------------------------------------------------------------

JsonTable::Value::Value(bool isStr, std::optional<std::string> val) : mIsStr(isStr), mHas(val.has_value()) {
    // mHas alone tells a missing value from an empty one; both have a null mText and a length of
    // 0.
    if (!val || val->empty()) return;
    // The length is checked before the allocation, so a refused text leaks nothing.
    mLength = Length32(val->size());
    auto* text = new char[val->size()];
    std::memcpy(text, val->data(), val->size());
    mText = text;
    mOwnsText = true;
}

// mText is declared before mLength, so Copy has already refused an oversized text when the length
// is narrowed.
JsonTable::Value::Value(InArena, bool isStr, bool has, std::string_view text, JsonArena& arena)
    : mText(arena.Copy(text)), mLength(static_cast<uint32_t>(text.size())), mIsStr(isStr), mHas(has) {}

JsonTable::Value::~Value() {
    if (mOwnsText) delete[] mText;
}

std::optional<std::string_view> JsonTable::Value::value() const {
    if (!mHas) return std::nullopt;
    return std::string_view(mText, mLength);
}

// A value that is none prints nothing, so a member without a value comes out as its name and
// colon.
void JsonTable::Value::ToJson(std::string& sb) const {
    if (!mHas) return;
    const std::string_view text(mText, mLength);
    if (mIsStr) {
        AppendQuoted(sb, text);
    } else {
        sb += text;
    }
}

// --- JsonTable: construction and destruction -----------------------------------------------

JsonTable::JsonTable() : mOwnArena(std::make_shared<JsonArena>()), mArena(mOwnArena.get()) {}

// Only borrows the arena. The table itself lies in that arena, so an owning handle here would keep
// the arena alive forever.
JsonTable::JsonTable(InArena, JsonArena* arena) : mArena(arena) {}

JsonTable::JsonTable(int32_t arrSize, int32_t tbSize) : JsonTable() {
    if (arrSize > 0) mArray.reserve(*mArena, static_cast<size_t>(arrSize));
    if (tbSize > 0) ResizeTable(util::HashHelpers::GetPrime(tbSize));
}

JsonTable::JsonTable(std::string_view json) : JsonTable() { Parse(json); }

JsonTable::~JsonTable() {
    // Tables of the own arena hold no counted nodes and are never destroyed one by one. Counted
    // tables (made apart and added) are released by plain recursion while the nesting is shallow;
    // below a fixed depth the rest goes through a work list, so deep nesting cannot exhaust the
    // stack.
    thread_local int depth = 0;
    constexpr int kRecursionLimit = 128;
    if (depth < kRecursionLimit) {
        ++depth;
        // Deleting the last handle of a counted table enters this destructor again, one level
        // deeper. This has to happen in the body, while the arena with both arrays still exists.
        ReleaseCounted();
        --depth;
        return;
    }
    std::vector<JsonNodePtr> pending;
    auto takeTables = [&pending](JsonTable& t) {
        auto take = [&pending](detail::NodeRef& r) {
            if (!r.counted()) return;
            // The handle is moved out before its box is deleted. A table held by nobody else is
            // queued instead of dying here; any other node just loses this handle when the lambda
            // returns.
            JsonNodePtr node = std::move(*r.box());
            r.Release();
            if (node && node.use_count() == 1 && node->AsTable()) pending.push_back(std::move(node));
        };
        for (auto& r : t.mArray) take(r);
        for (auto& e : t.mTable) take(e.value);
    };
    takeTables(*this);
    while (!pending.empty()) {
        JsonNodePtr node = std::move(pending.back());
        pending.pop_back();
        // Emptying the table first means that when `node` goes out of scope, its destructor finds
        // no counted children and does not recurse.
        takeTables(*const_cast<JsonTable*>(node->AsTable()));
    }
}

void JsonTable::ReleaseCounted() {
    for (auto& r : mArray) r.Release();
    for (auto& e : mTable) e.value.Release();
}

std::size_t JsonTable::ArenaBytes() const { return mArena->Taken(); }

// A counted node is shared by copying its handle. An arena node gets an aliasing pointer: it
// points to the node but counts on the arena, so the last such handle can free the whole arena and
// no destructor runs for the node alone.
JsonNodePtr JsonTable::Share(detail::NodeRef node) const {
    if (!node) return nullptr;
    if (node.counted()) return *node.box();
    return JsonNodePtr(mArena->shared_from_this(), node.get());
}

detail::NodeRef JsonTable::Hold(JsonNodePtr val) { return detail::NodeRef::Counted(std::move(val)); }

// Takes arena room twice, for the object and then for its text. As `text` is copied, the source
// may be temporary.
detail::NodeRef JsonTable::NewValue(bool isStr, bool has, std::string_view text) {
    void* at = mArena->Take(sizeof(Value), alignof(Value));
    return detail::NodeRef::InArena(new (at) Value(Value::InArena{}, isStr, has, text, *mArena));
}

// The child gets the same arena as this table, so a parsed tree of any depth shares one.
JsonTable* JsonTable::NewTable() {
    void* at = mArena->Take(sizeof(JsonTable), alignof(JsonTable));
    return new (at) JsonTable(InArena{}, mArena);
}

// --- Array part ----------------------------------------------------------------------------

JsonNodePtr JsonTable::operator[](int32_t index) const {
    if (index < 0 || index >= ArrayCount()) return nullptr;
    return Share(mArray[static_cast<size_t>(index)]);
}

void JsonTable::Add(JsonNodePtr val) {
    if (!val) return;
    AddRef(Hold(std::move(val)));
}

// Takes over `ref`: if growing fails, its box is deleted before the exception goes on, since no
// table would hold it.
void JsonTable::AddRef(detail::NodeRef ref) {
    // The array's push_back does not check for room, so it must be made here first.
    if (mArray.size() == mArray.capacity()) {
        try {
            ResizeArray(ArrayCount() + 1);
        } catch (...) {
            ref.Release();
            throw;
        }
    }
    mArray.push_back(ref);
}

void JsonTable::Add(const corelib::Value& val) {
    if (val.IsNone()) return;
    const std::string* s = val.StringPtr();
    if (s) {
        AddRef(NewValue(false, true, *s));
    } else {
        AddRef(NewValue(false, true, val.ToStringValue()));
    }
}

// Makes room for at least `min` elements and never shrinks. The first reservation holds 4 or more,
// then capacity doubles: a fifth element asks for 5 and gets 8. The 64-bit arithmetic keeps the
// doubling from overflowing.
void JsonTable::ResizeArray(int32_t min) {
    const auto capacity = static_cast<int64_t>(mArray.capacity());
    if (capacity == 0) {
        mArray.reserve(*mArena, static_cast<size_t>(std::max(min, 4)));
        return;
    }
    if (capacity >= min) return;
    int64_t grown = capacity * 2;
    if (grown >= 0x7FEFFFFF) grown = 0x7FEFFFFF;
    if (grown < min) grown = min;
    mArray.reserve(*mArena, static_cast<size_t>(grown));
}

// --- Named part ----------------------------------------------------------------------------

int32_t JsonTable::FindSlot(std::string_view name, int32_t hash) const {
    // Without slots there are no buckets, and the modulo below would divide by zero.
    if (mTable.empty()) return -1;
    const size_t b = static_cast<size_t>(hash) % mTable.size();
    // `head` is one-based and `next` zero-based, so subtracting 1 gives the first slot, or -1 for
    // an empty chain, which ends the loop at once.
    for (int32_t i = mTable[b].head - 1; i >= 0; i = mTable[static_cast<size_t>(i)].next) {
        const Node& n = mTable[static_cast<size_t>(i)];
        if (n.hash == hash && n.Name() == name) return i;
    }
    return -1;
}

JsonNodePtr JsonTable::FindValue(std::string_view name) const {
    const int32_t slot = FindSlot(name, NameHash(name));
    return slot < 0 ? nullptr : Share(mTable[static_cast<size_t>(slot)].value);
}

// Returns a bare pointer that is good only while the table holds the node, which saves the getters
// a shared handle. Null means either no such member or a member stored with a null node.
const JsonNode* JsonTable::FindNode(std::string_view name) const {
    const int32_t slot = FindSlot(name, NameHash(name));
    return slot < 0 ? nullptr : mTable[static_cast<size_t>(slot)].value.get();
}

std::optional<std::string> JsonTable::GetString(std::string_view name) const { return ToText(FindNode(name)); }

int32_t JsonTable::GetInt(std::string_view name) const { return ToInt(FindNode(name)); }

void JsonTable::Insert(std::string_view name, JsonNodePtr value, bool add) {
    // A null node is stored as an empty member.
    InsertRef(name, value ? Hold(std::move(value)) : detail::NodeRef(), add, nullptr);
}

// Takes over `value`. When growth fails, a duplicate is refused or the table is full, its box is
// released before the exception leaves. An existing member keeps its slot and name, so replacing
// does not change the printing order.
void JsonTable::InsertRef(std::string_view name, detail::NodeRef value, bool add, NameCache* names) {
    try {
        if (mTable.empty()) ResizeTable(util::HashHelpers::GetMinPrime());
    } catch (...) {
        value.Release();
        throw;
    }
    const int32_t hash = NameHash(name);
    const int32_t found = FindSlot(name, hash);
    if (found >= 0) {
        if (add) {
            value.Release();
            throw corelib::ArgumentException("Argument_AddingDuplicate");
        }
        detail::NodeRef& slot = mTable[static_cast<size_t>(found)].value;
        // The old box must go before the ref is overwritten, or it would leak. `value` has a box
        // of its own, so this works even when both hold the same node.
        slot.Release();
        slot = value;
        return;
    }
    if (mLastIdx == SlotCount()) {
        try {
            ResizeTable(util::HashHelpers::ExpandPrime(SlotCount()));
        } catch (...) {
            value.Release();
            throw;
        }
        // ResizeTable does nothing when asked for the current size, so a growth step that yields
        // no larger size ends here.
        if (mLastIdx == SlotCount()) {
            value.Release();
            throw corelib::InvalidOperationException("json table is full, can not insert name - value");
        }
    }
    // The bucket is worked out only now because growth changes the slot count.
    const size_t b = static_cast<size_t>(hash) % mTable.size();
    const int32_t slot = mLastIdx++;
    Node& n = mTable[static_cast<size_t>(slot)];
    n.hash = hash;
    // The new slot goes to the front of its chain, so the old head must be read before it is
    // replaced. With 7 slots, hashes 15 and 8 both fall in bucket 1: slot 0 gets next -1 and head
    // becomes 1, then slot 1 gets next 0 and head becomes 2.
    n.next = mTable[b].head - 1;
    n.name = names ? names->Get(*mArena, name, hash) : mArena->Copy(name);
    n.nameLength = static_cast<uint32_t>(name.size());
    n.value = value;
    mTable[b].head = slot + 1;
    ++mTbCount;
}

void JsonTable::ResizeTable(int32_t size) {
    if (size == SlotCount()) return;
    // Entries are never dropped by shrinking. As mLastIdx is at least 0, a negative size is
    // refused too.
    if (size < mLastIdx) throw corelib::ArgumentOutOfRangeException("size");
    // The first growth step (3 to 7 slots) needs no new storage.
    if (mTable.empty() && size < 7) mTable.reserve(*mArena, 7);
    mTable.resize(*mArena, static_cast<size_t>(size));
    // The bucket count has changed, so all chains are rebuilt from the stored hashes while entries
    // stay in their slots. Hash 10 moves from bucket 1 of 3 to bucket 3 of 7.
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
        // Where this table's text begins in `sb`. Each item is written with a comma before it, and
        // the first comma is later overwritten by the opening bracket: ",1,2" becomes "[1,2]".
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
            AppendQuoted(sb, e.Name());
            sb.push_back(':');
            node = e.value.get();
            if (!node) throw corelib::NullReferenceException();
        } else {
            // A table without items has written nothing, not even a comma, so it prints as no text
            // at all.
            if (sb.size() > f.start) {
                // One named entry is enough for braces. Array elements then stand before it
                // without names, as in {1,"a":2}.
                const bool named = t.mTbCount > 0;
                sb[f.start] = named ? '{' : '[';
                sb.push_back(named ? '}' : ']');
            }
            stack.pop_back();
            continue;
        }
        // Must come before the push below, which may move the frames and leave `f` dangling.
        ++f.next;
        if (const JsonTable* child = node->AsTable()) {
            stack.push_back({child, sb.size(), 0});
        } else {
            node->ToJson(sb);
        }
    }
}

// --- Parsing -------------------------------------------------------------------------------

void JsonTable::Parse(std::string_view json) {
    if (json.empty()) return;
    // The table that receives values now; null outside all brackets. `stack` holds the tables
    // around it.
    JsonTable* open = nullptr;
    std::vector<JsonTable*> stack;
    // The member name and the quoted text read last: views of the input, or of `nameText` /
    // `quotedText` where escapes were decoded.
    // (Plain views and flags rather than optionals keep the copies cheap.)
    std::string_view name;
    std::string_view quoted;
    bool hasName = false;
    bool hasQuoted = false;
    std::string nameText;
    std::string quotedText;
    bool quotedDecoded = false;
    size_t tokenStart = 0;
    char quote = 0;
    bool escape = false;
    bool sawBackslash = false;
    // Cleared by a closing bracket and set again by a comma, so the separator after a nested table
    // does not store an extra value.
    bool expectValue = true;
    NameCache names;

    // Stores the token that ends at `end`. Quoted text wins over bare text around it. With no
    // characters at all, a waiting name gets a member without a value, as in {"a":}, and otherwise
    // nothing is stored, so [1,,2] has two elements.
    auto emit = [&](size_t end) {
        std::string_view text;
        bool isStr = false;
        bool has = true;
        if (hasQuoted) {
            text = quoted;
            isStr = true;
        } else if (end > tokenStart) {
            text = corelib::TrimView(json.substr(tokenStart, end - tokenStart));
        } else if (hasName) {
            has = false;
        } else {
            return;
        }
        // Reached from a closing bracket only, as in "1]", because a comma outside all tables
        // opens this one first.
        if (!open) throw corelib::InvalidOperationException("json table: a value outside any table");
        const detail::NodeRef v = NewValue(isStr, has, text);
        if (hasName) {
            // With `add` false a repeated name does not raise: the later value takes the earlier
            // one's slot.
            open->InsertRef(name, v, false, &names);
        } else {
            open->AddRef(v);
        }
    };

    // Values are stored only at a comma or a closing bracket, so text left over at the end of the
    // input is dropped: "[1,2" keeps just the 1.
    for (size_t i = 0; i < json.size(); ++i) {
        // A pending escape must not enter the skip loop, or an escaped quote would be taken for
        // the closing one.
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
                quotedDecoded = sawBackslash;
                if (sawBackslash) {
                    // Decoding needs a buffer that outlives this step, since `quoted` is read only
                    // at the next separator.
                    quotedText = util::StringUtil::Unescape(text);
                    quoted = quotedText;
                } else {
                    quoted = text;
                }
                hasQuoted = true;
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
                    // Lets a bare list such as "1,2," fill this table without any brackets.
                    if (!open) open = this;
                    emit(i);
                }
                hasName = false;
                hasQuoted = false;
                expectValue = true;
                tokenStart = i + 1;
                break;
            case ':':
                // Only the first colon ends a name. In {a:b:c} the second one leaves tokenStart
                // alone, so member a gets the text b:c.
                if (expectValue && !hasName) {
                    if (hasQuoted) {
                        if (quotedDecoded) {
                            // The next quoted text reuses its buffer.
                            nameText.swap(quotedText);
                            name = nameText;
                        } else {
                            name = quoted;
                        }
                        hasName = true;
                    } else if (i > tokenStart) {
                        name = corelib::TrimView(json.substr(tokenStart, i - tokenStart));
                        hasName = true;
                    }
                    hasQuoted = false;
                    tokenStart = i + 1;
                }
                break;
            case '[':
            case '{':
                if (open) {
                    // The child is attached to its parent before its content is read, so an input
                    // that breaks off still leaves the part read so far in the tree.
                    stack.push_back(open);
                    JsonTable* child = NewTable();
                    const auto ref = detail::NodeRef::InArena(child);
                    if (hasName) {
                        open->InsertRef(name, ref, false, &names);
                    } else {
                        open->AddRef(ref);
                    }
                    open = child;
                } else {
                    // The outermost bracket opens this table itself instead of a child. A later
                    // one at top level comes here as well and adds to the same table.
                    open = this;
                }
                hasName = false;
                hasQuoted = false;
                tokenStart = i + 1;
                break;
            case ']':
            case '}':
                // No comma follows the last element, so the bracket has to store it. The kind of
                // bracket is not compared with the opening one.
                if (expectValue) emit(i);
                if (stack.empty()) {
                    open = nullptr;
                } else {
                    open = stack.back();
                    stack.pop_back();
                }
                hasName = false;
                hasQuoted = false;
                expectValue = false;
                tokenStart = i + 1;
                break;
            default:
                break;
        }
    }
}

}  // namespace vask::json
