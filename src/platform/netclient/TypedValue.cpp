/*
 * Builds, compares, looks up and prints the typed values. A TypedObject keeps its pairs in
 * entries_, in insertion order, and index_ maps each key to its position there, so Put must keep
 * the two in step. The typed getters go through Get, then check both the type code and the
 * content. The dumps append to one string that is passed down while DumpInto, DumpObject and
 * DumpArray call each other, with a depth count and an optional key filter.
 */
#include "platform/netclient/TypedValue.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

namespace netclient {

namespace {

// Indexed by the number of the type code, so the order must follow TypeCode.
const char* const kNames[kTypeCodeCount] = {
    "NULL",        "BOOL",        "BYTE",         "SHORT",      "INT",          "LONG",
    "FLOAT",       "DOUBLE",      "UTF_STRING",   "BOOL_ARRAY", "BYTE_ARRAY",   "SHORT_ARRAY",
    "INT_ARRAY",   "LONG_ARRAY",  "FLOAT_ARRAY",  "DOUBLE_ARRAY", "UTF_STRING_ARRAY", "ARRAY",
    "OBJECT",      "CLASS",       "TEXT",
};

template <class F>
bool SameBits(F a, F b) {
    return std::memcmp(&a, &b, sizeof(F)) == 0;
}

template <class F>
bool SameBits(const std::vector<F>& a, const std::vector<F>& b) {
    // Sizes go first, as the loop indexes both vectors by the length of `a`.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameBits(a[i], b[i])) return false;
    return true;
}

// Containers can hold themselves; the dump stops descending here.
constexpr int kDumpDepth = 32;

void AppendQuoted(std::string& out, const std::string& s) { out += QuotedText(s); }

void AppendNumber(std::string& out, float v) {
    char buf[32];
    // Nine significant digits are enough to tell any two floats apart; 0.1f prints as 0.100000001.
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    out += buf;
}
void AppendNumber(std::string& out, double v) {
    char buf[40];
    // A double needs 17 digits for the same guarantee; 0.1 prints as 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    out += buf;
}
// Callers cast smaller integers to int64_t first, since an int16_t argument would be ambiguous
// between the three overloads.
void AppendNumber(std::string& out, int64_t v) { out += std::to_string(v); }

// Declared ahead because the container dumps and DumpInto call each other.
void DumpInto(std::string& out, const TypedValue& v, int depth, TypedObject::HiddenKey hidden);

void DumpObject(std::string& out, const TypedObject& o, int depth, TypedObject::HiddenKey hidden) {
    // The outermost container has depth 0, so 32 nested levels are printed and the next one
    // becomes {...}.
    if (depth >= kDumpDepth) {
        out += "{...}";
        return;
    }
    out += '{';
    bool first = true;
    for (const auto& [k, val] : o.entries()) {
        if (!first) out += ", ";
        first = false;
        AppendQuoted(out, k);
        out += ": ";
        // The key is tested before the value is visited, so a hidden entry shows neither its type
        // nor anything nested in it. A null `hidden` masks nothing.
        if (hidden && hidden(k))
            out += "***";
        else
            DumpInto(out, val, depth + 1, hidden);
    }
    out += '}';
}

// Prints the elements without type names, as the code printed before the list already gives their
// type: INT_ARRAY [1, 2]. It needs no depth, because these elements can't hold containers.
template <class T>
void DumpList(std::string& out, const std::vector<T>& items) {
    out += '[';
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        // The branches must be chosen at compile time: AppendQuoted, for one, would not compile
        // for a number.
        if constexpr (std::is_same_v<T, std::string>)
            AppendQuoted(out, items[i]);
        else if constexpr (std::is_same_v<T, bool>)
            out += items[i] ? "true" : "false";
        else if constexpr (std::is_floating_point_v<T>)
            AppendNumber(out, items[i]);
        else
            AppendNumber(out, static_cast<int64_t>(items[i]));
    }
    out += ']';
}

void DumpArray(std::string& out, const TypedArray& a, int depth, TypedObject::HiddenKey hidden) {
    if (depth >= kDumpDepth) {
        out += "[...]";
        return;
    }
    out += '[';
    for (size_t i = 0; i < a.Size(); ++i) {
        if (i) out += ", ";
        // Get can't return nullptr here, as i stays below Size().
        DumpInto(out, *a.Get(i), depth + 1, hidden);
    }
    out += ']';
}

void DumpInto(std::string& out, const TypedValue& v, int depth, TypedObject::HiddenKey hidden) {
    out += TypeCodeName(v.code());
    // Code NULL prints its name alone; another code without content prints as, say, "INT none".
    if (v.code() == TypeCode::NULL_VALUE) return;
    out += ' ';
    std::visit(
        [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, std::monostate>) {
                out += "none";
            } else if constexpr (std::is_same_v<C, bool>) {
                // bool has to be handled before the integral branch, which would also match it and
                // print 1 or 0.
                out += c ? "true" : "false";
            } else if constexpr (std::is_same_v<C, float> || std::is_same_v<C, double>) {
                AppendNumber(out, c);
            } else if constexpr (std::is_integral_v<C>) {
                AppendNumber(out, static_cast<int64_t>(c));
            } else if constexpr (std::is_same_v<C, std::string>) {
                AppendQuoted(out, c);
            } else if constexpr (std::is_same_v<C, std::vector<uint8_t>>) {
                // Only the length is printed, as in "BYTE_ARRAY <3 bytes>"; the last branch would
                // list every byte as a number.
                out += "<" + std::to_string(c.size()) + " bytes>";
            } else if constexpr (std::is_same_v<C, ClassPayload>) {
                out += "<" + std::to_string(c.bytes.size()) + " bytes>";
            } else if constexpr (std::is_same_v<C, std::shared_ptr<TypedArray>>) {
                if (!c) {
                    out += "none";
                } else {
                    // The depth is passed on unchanged, since the container loops add one for each
                    // element they visit.
                    DumpArray(out, *c, depth, hidden);
                }
            } else if constexpr (std::is_same_v<C, std::shared_ptr<TypedObject>>) {
                if (!c)
                    out += "none";
                else
                    DumpObject(out, *c, depth, hidden);
            } else {
                DumpList(out, c);
            }
        },
        v.content());
}

}  // namespace

std::string QuotedText(std::string_view s) {
    std::string out = "\"";
    // Read as unsigned so that UTF-8 bytes from 0x80 up don't turn negative where char is signed,
    // fall below 0x20 and get escaped.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

const char* TypeCodeName(TypeCode code) {
    const auto i = static_cast<uint8_t>(code);
    // The bound protects the table from numbers cast to TypeCode that have no enumerator, such as
    // 21.
    return i < kTypeCodeCount ? kNames[i] : "UNKNOWN";
}

TypedValue TypedValue::None(TypeCode code) { return TypedValue(code, std::monostate{}); }

TypedValue TypedValue::Array(std::shared_ptr<TypedArray> v) {
    // A null pointer is stored as none, so HasContent() is false for it and the value equals
    // None(ARRAY).
    if (!v) return None(TypeCode::ARRAY);
    return {TypeCode::ARRAY, std::move(v)};
}

TypedValue TypedValue::Object(std::shared_ptr<TypedObject> v) {
    if (!v) return None(TypeCode::OBJECT);
    return {TypeCode::OBJECT, std::move(v)};
}

bool TypedValue::operator==(const TypedValue& other) const {
    // Equal codes don't imply the same alternative: Int(1) and None(INT) share a code, and
    // std::get below would throw on the mismatch. The code counts too, so UtfString("a") differs
    // from Text("a").
    if (code_ != other.code_ || content_.index() != other.content_.index()) return false;
    return std::visit(
        [&](const auto& a) -> bool {
            using C = std::decay_t<decltype(a)>;
            const auto& b = std::get<C>(other.content_);
            if constexpr (std::is_same_v<C, float> || std::is_same_v<C, double> ||
                          std::is_same_v<C, std::vector<float>> || std::is_same_v<C, std::vector<double>>) {
                return SameBits(a, b);
            } else if constexpr (std::is_same_v<C, std::shared_ptr<TypedArray>> ||
                                 std::is_same_v<C, std::shared_ptr<TypedObject>>) {
                // The same container is equal at once, without a descent into it; two distinct
                // ones are compared by their contents.
                return a == b || (a && b && *a == *b);
            } else {
                return a == b;
            }
        },
        content_);
}

void TypedObject::Put(std::string_view key, TypedValue v) {
    if (auto it = index_.find(key); it != index_.end()) {
        // Replaces the value in place, so the position held in index_ stays right.
        entries_[it->second].second = std::move(v);
        return;
    }
    // Must run before the pair is appended: the current size is the position the new entry will
    // get, 0 for the first key.
    index_.emplace(std::string(key), entries_.size());
    entries_.emplace_back(std::string(key), std::move(v));
}

bool TypedObject::Contains(std::string_view key) const { return index_.find(key) != index_.end(); }

// The pointer leads into entries_, so putting a new key may invalidate it by reallocation, and
// replacing this key changes the value behind it.
const TypedValue* TypedObject::Get(std::string_view key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

// A result of 0 may also be a stored 0; Contains or Get tells the cases apart. A value with an
// integer code but no content gives 0 as well.
int32_t TypedObject::GetInt(std::string_view key) const {
    const TypedValue* v = Get(key);
    if (!v) return 0;
    switch (v->code()) {
        case TypeCode::BYTE:
            if (auto p = v->If<uint8_t>()) return *p;
            return 0;
        case TypeCode::SHORT:
            if (auto p = v->If<int16_t>()) return *p;
            return 0;
        case TypeCode::INT:
            if (auto p = v->If<int32_t>()) return *p;
            return 0;
        case TypeCode::LONG:
            // The range test comes before the cast, so 2147483648 gives 0 rather than a wrapped
            // negative number.
            if (auto p = v->If<int64_t>();
                p && *p >= std::numeric_limits<int32_t>::min() && *p <= std::numeric_limits<int32_t>::max())
                return static_cast<int32_t>(*p);
            return 0;
        default:
            return 0;
    }
}

// Keeps a stored false apart from a missing key, another type or a value without content, which
// all give nullopt.
std::optional<bool> TypedObject::GetBool(std::string_view key) const {
    const TypedValue* v = Get(key);
    if (v && v->code() == TypeCode::BOOL)
        if (auto p = v->If<bool>()) return *p;
    return std::nullopt;
}

// Does not widen: an INT 5 gives nullopt here, though GetInt returns 5 for it.
std::optional<int64_t> TypedObject::GetLong(std::string_view key) const {
    const TypedValue* v = Get(key);
    if (v && v->code() == TypeCode::LONG)
        if (auto p = v->If<int64_t>()) return *p;
    return std::nullopt;
}

std::optional<double> TypedObject::GetDouble(std::string_view key) const {
    const TypedValue* v = Get(key);
    if (v && v->code() == TypeCode::DOUBLE)
        if (auto p = v->If<double>()) return *p;
    return std::nullopt;
}

// The result points into the stored entry and is valid only as long as a pointer from Get.
const std::string* TypedObject::GetText(std::string_view key) const {
    const TypedValue* v = Get(key);
    if (v && (v->code() == TypeCode::UTF_STRING || v->code() == TypeCode::TEXT)) return v->If<std::string>();
    return nullptr;
}

const std::vector<uint8_t>* TypedObject::GetByteArray(std::string_view key) const {
    const TypedValue* v = Get(key);
    if (v && v->code() == TypeCode::BYTE_ARRAY) return v->If<std::vector<uint8_t>>();
    return nullptr;
}

// The returned pointer shares ownership with the entry: changes made through it show up in this
// object, and it outlives a replacement of the key.
std::shared_ptr<TypedArray> TypedObject::GetArray(std::string_view key) const {
    const TypedValue* v = Get(key);
    if (v && v->code() == TypeCode::ARRAY)
        if (auto p = v->If<std::shared_ptr<TypedArray>>()) return *p;
    return nullptr;
}

std::shared_ptr<TypedObject> TypedObject::GetObject(std::string_view key) const {
    const TypedValue* v = Get(key);
    if (v && v->code() == TypeCode::OBJECT)
        if (auto p = v->If<std::shared_ptr<TypedObject>>()) return *p;
    return nullptr;
}

// Returns copies in insertion order, which later calls to Put don't affect.
std::vector<std::string> TypedObject::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (const auto& e : entries_) keys.push_back(e.first);
    return keys;
}

std::string TypedArray::Dump() const {
    std::string out;
    // No filter is passed, so objects inside the array print all their values.
    DumpArray(out, *this, 0, nullptr);
    return out;
}

std::string TypedObject::Dump() const { return Dump(nullptr); }

std::string TypedObject::Dump(HiddenKey hidden) const {
    std::string out;
    DumpObject(out, *this, 0, hidden);
    return out;
}

// Masks nothing, even in nested objects; TypedObject::Dump(hidden) is the form that does.
std::string DumpValue(const TypedValue& v) {
    std::string out;
    DumpInto(out, v, 0, nullptr);
    return out;
}

}  // namespace netclient
