#pragma once
// Typed values: what travels on the game-server wire. Every value carries its type code; the
// codes are part of the protocol and never change.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/corelib/Object.h"

namespace netclient {

enum class TypeCode : uint8_t {
    NULL_VALUE = 0,
    BOOL = 1,
    BYTE = 2,
    SHORT = 3,
    INT = 4,
    LONG = 5,
    FLOAT = 6,
    DOUBLE = 7,
    UTF_STRING = 8,
    BOOL_ARRAY = 9,
    BYTE_ARRAY = 10,
    SHORT_ARRAY = 11,
    INT_ARRAY = 12,
    LONG_ARRAY = 13,
    FLOAT_ARRAY = 14,
    DOUBLE_ARRAY = 15,
    UTF_STRING_ARRAY = 16,
    ARRAY = 17,
    OBJECT = 18,
    CLASS = 19,
    TEXT = 20,
};

inline constexpr uint8_t kTypeCodeCount = 21;

// "INT", "UTF_STRING", ...; "NULL" for code 0.
const char* TypeCodeName(TypeCode code);

class TypedArray;
class TypedObject;

// An object of the client library's serialisable class kind: kept as opaque bytes and passed
// on, never made or read here.
struct ClassPayload {
    std::vector<uint8_t> bytes;
    bool operator==(const ClassPayload&) const = default;
};

// One (type code, content) pair. The content may be none for any code: the JSON writer reads
// such a value as null, and the encoder writes it as NULL. Arrays and objects are shared: a
// value holds a reference, as the containers are filled after they are put.
class TypedValue {
public:
    using Content = std::variant<std::monostate, bool, uint8_t, int16_t, int32_t, int64_t, float, double,
                                 std::string, std::vector<bool>, std::vector<uint8_t>, std::vector<int16_t>,
                                 std::vector<int32_t>, std::vector<int64_t>, std::vector<float>,
                                 std::vector<double>, std::vector<std::string>, std::shared_ptr<TypedArray>,
                                 std::shared_ptr<TypedObject>, ClassPayload>;

    TypedValue() = default;  // NULL
    // A value of `code` whose content is none.
    static TypedValue None(TypeCode code);

    static TypedValue Bool(bool v) { return {TypeCode::BOOL, v}; }
    static TypedValue Byte(uint8_t v) { return {TypeCode::BYTE, v}; }
    static TypedValue Short(int16_t v) { return {TypeCode::SHORT, v}; }
    static TypedValue Int(int32_t v) { return {TypeCode::INT, v}; }
    static TypedValue Long(int64_t v) { return {TypeCode::LONG, v}; }
    static TypedValue Float(float v) { return {TypeCode::FLOAT, v}; }
    static TypedValue Double(double v) { return {TypeCode::DOUBLE, v}; }
    static TypedValue UtfString(std::string v) { return {TypeCode::UTF_STRING, std::move(v)}; }
    static TypedValue Text(std::string v) { return {TypeCode::TEXT, std::move(v)}; }
    static TypedValue BoolArray(std::vector<bool> v) { return {TypeCode::BOOL_ARRAY, std::move(v)}; }
    static TypedValue ByteArray(std::vector<uint8_t> v) { return {TypeCode::BYTE_ARRAY, std::move(v)}; }
    static TypedValue ShortArray(std::vector<int16_t> v) { return {TypeCode::SHORT_ARRAY, std::move(v)}; }
    static TypedValue IntArray(std::vector<int32_t> v) { return {TypeCode::INT_ARRAY, std::move(v)}; }
    static TypedValue LongArray(std::vector<int64_t> v) { return {TypeCode::LONG_ARRAY, std::move(v)}; }
    static TypedValue FloatArray(std::vector<float> v) { return {TypeCode::FLOAT_ARRAY, std::move(v)}; }
    static TypedValue DoubleArray(std::vector<double> v) { return {TypeCode::DOUBLE_ARRAY, std::move(v)}; }
    static TypedValue UtfStringArray(std::vector<std::string> v) {
        return {TypeCode::UTF_STRING_ARRAY, std::move(v)};
    }
    static TypedValue Array(std::shared_ptr<TypedArray> v);
    static TypedValue Object(std::shared_ptr<TypedObject> v);
    static TypedValue Class(ClassPayload v) { return {TypeCode::CLASS, std::move(v)}; }

    TypeCode code() const { return code_; }
    bool HasContent() const { return !std::holds_alternative<std::monostate>(content_); }
    const Content& content() const { return content_; }

    // The content when it is a T, else nullptr.
    template <class T>
    const T* If() const {
        return std::get_if<T>(&content_);
    }

    // Deep equality: same codes, same contents; floats compare by their bits.
    bool operator==(const TypedValue& other) const;

private:
    TypedValue(TypeCode code, Content content) : code_(code), content_(std::move(content)) {}
    TypeCode code_ = TypeCode::NULL_VALUE;
    Content content_;
};

// A list of typed values of any types. An object of its own, so scripts can hold one.
class TypedArray : public corelib::Object {
public:
    static std::shared_ptr<TypedArray> Create() { return std::make_shared<TypedArray>(); }

    void Add(TypedValue v) { items_.push_back(std::move(v)); }
    size_t Size() const { return items_.size(); }
    // The element at `index`, or nullptr past the end.
    const TypedValue* Get(size_t index) const { return index < items_.size() ? &items_[index] : nullptr; }
    const std::vector<TypedValue>& items() const { return items_; }
    void Reserve(size_t n) { items_.reserve(n); }

    bool operator==(const TypedArray& other) const { return items_ == other.items_; }

    // Deterministic one-line text for debug logs, e.g. [INT 1, UTF_STRING "x"].
    std::string Dump() const;
    std::string ToString() const override { return Dump(); }

private:
    std::vector<TypedValue> items_;
};

// String keys to typed values, in insertion order; replacing a key keeps its position. An
// object of its own, so scripts can hold one.
class TypedObject : public corelib::Object {
public:
    static std::shared_ptr<TypedObject> Create() { return std::make_shared<TypedObject>(); }

    void Put(std::string_view key, TypedValue v);
    void PutNull(std::string_view key) { Put(key, TypedValue()); }
    void PutBool(std::string_view key, bool v) { Put(key, TypedValue::Bool(v)); }
    void PutByte(std::string_view key, uint8_t v) { Put(key, TypedValue::Byte(v)); }
    void PutShort(std::string_view key, int16_t v) { Put(key, TypedValue::Short(v)); }
    void PutInt(std::string_view key, int32_t v) { Put(key, TypedValue::Int(v)); }
    void PutLong(std::string_view key, int64_t v) { Put(key, TypedValue::Long(v)); }
    void PutFloat(std::string_view key, float v) { Put(key, TypedValue::Float(v)); }
    void PutDouble(std::string_view key, double v) { Put(key, TypedValue::Double(v)); }
    void PutUtfString(std::string_view key, std::string v) { Put(key, TypedValue::UtfString(std::move(v))); }
    void PutText(std::string_view key, std::string v) { Put(key, TypedValue::Text(std::move(v))); }
    void PutBoolArray(std::string_view key, std::vector<bool> v) { Put(key, TypedValue::BoolArray(std::move(v))); }
    void PutByteArray(std::string_view key, std::vector<uint8_t> v) {
        Put(key, TypedValue::ByteArray(std::move(v)));
    }
    void PutShortArray(std::string_view key, std::vector<int16_t> v) {
        Put(key, TypedValue::ShortArray(std::move(v)));
    }
    void PutIntArray(std::string_view key, std::vector<int32_t> v) { Put(key, TypedValue::IntArray(std::move(v))); }
    void PutLongArray(std::string_view key, std::vector<int64_t> v) {
        Put(key, TypedValue::LongArray(std::move(v)));
    }
    void PutFloatArray(std::string_view key, std::vector<float> v) {
        Put(key, TypedValue::FloatArray(std::move(v)));
    }
    void PutDoubleArray(std::string_view key, std::vector<double> v) {
        Put(key, TypedValue::DoubleArray(std::move(v)));
    }
    void PutUtfStringArray(std::string_view key, std::vector<std::string> v) {
        Put(key, TypedValue::UtfStringArray(std::move(v)));
    }
    void PutArray(std::string_view key, std::shared_ptr<TypedArray> v) { Put(key, TypedValue::Array(std::move(v))); }
    void PutObject(std::string_view key, std::shared_ptr<TypedObject> v) {
        Put(key, TypedValue::Object(std::move(v)));
    }
    void PutClass(std::string_view key, ClassPayload v) { Put(key, TypedValue::Class(std::move(v))); }

    bool Contains(std::string_view key) const;
    // The value under `key`, or nullptr.
    const TypedValue* Get(std::string_view key) const;
    // BYTE, SHORT, INT and a LONG inside the 32-bit range give their value; an absent key,
    // another type or a LONG outside the range give 0.
    int32_t GetInt(std::string_view key) const;
    std::optional<bool> GetBool(std::string_view key) const;
    std::optional<int64_t> GetLong(std::string_view key) const;  // LONG only
    std::optional<double> GetDouble(std::string_view key) const;  // DOUBLE only
    // The text of a UTF_STRING or TEXT value, or nullptr.
    const std::string* GetText(std::string_view key) const;
    const std::vector<uint8_t>* GetByteArray(std::string_view key) const;
    std::shared_ptr<TypedArray> GetArray(std::string_view key) const;
    std::shared_ptr<TypedObject> GetObject(std::string_view key) const;

    std::vector<std::string> Keys() const;
    size_t Size() const { return entries_.size(); }
    const std::vector<std::pair<std::string, TypedValue>>& entries() const { return entries_; }

    // Deterministic one-line text for debug logs, e.g. {"a": INT 1, "b": UTF_STRING "x"}.
    std::string Dump() const;
    // The same with the value under every key that `hidden` names, at any depth, as ***.
    using HiddenKey = bool (*)(std::string_view key);
    std::string Dump(HiddenKey hidden) const;
    std::string ToString() const override { return Dump(); }

    bool operator==(const TypedObject& other) const { return entries_ == other.entries_; }

private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::vector<std::pair<std::string, TypedValue>> entries_;
    std::unordered_map<std::string, size_t, KeyHash, std::equal_to<>> index_;
};

// `s` in double quotes, with quotes, backslashes and control characters escaped as in JSON
// (the dumps' texts).
std::string QuotedText(std::string_view s);

// The dump text of one value (as inside TypedObject::Dump).
std::string DumpValue(const TypedValue& v);

}  // namespace netclient
