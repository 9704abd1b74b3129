#pragma once
// The boxed value: one small, cheaply copied holder for every value that crosses reflection,
// threads, Lua and formatting. Integers keep their exact width; strings, arrays and struct boxes
// are shared; engine objects are held weakly and read as none once destroyed.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Object.h"

namespace corelib {

class Type;
class Value;
class FormatArg;

enum class ValueKind : uint8_t {
    None,
    Bool,
    Char,
    SByte,
    Byte,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Int64,
    UInt64,
    Float,
    Double,
    String,
    DateTime,
    Enum,
    Type,
    EngineObject,
    Object,
    Struct,
    Array,
    LuaFunction,
    LuaTable,
};

// "Int32", "String", ...
const char* ValueKindName(ValueKind kind) noexcept;

enum class DateTimeKind : uint8_t { Unspecified, Utc, Local };

// 100 ns ticks since 0001-01-01 00:00, with the kind of clock they count in.
struct DateTimeValue {
    int64_t ticks = 0;
    DateTimeKind kind = DateTimeKind::Unspecified;
    bool operator==(const DateTimeValue& o) const { return ticks == o.ticks; }
};

// Ticks of the Unix epoch (1970-01-01) in DateTimeValue's count.
inline constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

struct EnumValue {
    const Type* type = nullptr;
    int64_t value = 0;
};

// Immutable bytes of one value-type instance.
class StructBox {
public:
    StructBox(const Type& type, const void* bytes, size_t size);
    const Type& BoxType() const { return *type_; }
    size_t Size() const { return size_; }
    const void* Data() const { return storage_.get(); }

private:
    const Type* type_;
    size_t size_;
    std::unique_ptr<std::max_align_t[]> storage_;
};

// Shared, mutable array of values with its element type.
struct ValueArray {
    const Type* elementType = nullptr;
    std::vector<Value> items;
};

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    template <typename B>
        requires std::same_as<B, bool>
    Value(B v) : data_(v) {}
    Value(char16_t v) : data_(v) {}
    template <typename I>
        requires(std::is_integral_v<I> && !std::same_as<I, bool> && !std::same_as<I, char> &&
                 !std::same_as<I, char16_t> && !std::same_as<I, char32_t> && !std::same_as<I, wchar_t> &&
                 !std::same_as<I, char8_t>)
    Value(I v) : data_(Exact(v)) {}
    Value(float v) : data_(v) {}
    Value(double v) : data_(v) {}
    Value(std::string v) : data_(std::make_shared<const std::string>(std::move(v))) {}
    Value(std::string_view v) : Value(std::string(v)) {}
    Value(const char* v) : Value(std::string(v)) {}
    Value(DateTimeValue v) : data_(v) {}

    // None for an absent text.
    static Value FromString(std::optional<std::string> v);
    static Value FromEnum(const Type& enumType, int64_t value);
    template <typename E>
        requires std::is_enum_v<E>
    static Value FromEnum(E v);
    static Value FromType(const Type& type);
    static Value FromType(const Type* type) { return type ? FromType(*type) : Value(); }
    // An engine object becomes a weak reference, any other object a shared one; null gives none.
    static Value FromObject(std::shared_ptr<Object> obj);
    static Value FromEngineObject(const std::weak_ptr<Object>& obj);
    static Value FromStructBytes(const Type& type, const void* bytes, size_t size);
    template <typename T>
    static Value FromStruct(const Type& type, const T& v) {
        static_assert(std::is_trivially_copyable_v<T>, "struct values are copied as bytes");
        return FromStructBytes(type, &v, sizeof(T));
    }
    static Value FromArray(std::shared_ptr<ValueArray> array);
    static Value MakeArray(const Type& elementType, std::vector<Value> items);
    static Value FromLuaFunction(std::shared_ptr<Object> handle);
    static Value FromLuaTable(std::shared_ptr<Object> handle);

    // Stored kind (an engine object stays EngineObject after it died; IsNone() tells).
    ValueKind Kind() const { return static_cast<ValueKind>(data_.index()); }
    // True for none and for an engine object that is gone or destroyed.
    bool IsNone() const;
    bool IsNumber() const { return Kind() >= ValueKind::SByte && Kind() <= ValueKind::Double; }
    bool IsInteger() const { return Kind() >= ValueKind::SByte && Kind() <= ValueKind::UInt64; }
    // The run-time type; nullptr for none.
    const Type* GetType() const;

    // Exact reads: the stored alternative or nullptr.
    template <typename T>
    const T* TryGet() const {
        return std::get_if<T>(&data_);
    }
    // Text when the value is a string, nullptr otherwise.
    const std::string* StringPtr() const;
    std::optional<std::string> AsString() const;
    // The object of an Object, live EngineObject, LuaFunction or LuaTable value; nullptr otherwise
    // (also for a destroyed engine object).
    std::shared_ptr<Object> AsObject() const;
    // As AsObject, but an engine object that still exists and is already destroyed is returned.
    std::shared_ptr<Object> RawObject() const;
    std::weak_ptr<Object> AsWeakObject() const;
    const Type* AsType() const;
    EnumValue AsEnum() const;
    const std::shared_ptr<ValueArray>& AsArray() const;
    const StructBox* AsStructBox() const;
    // The struct of exactly `type`; InvalidCastException otherwise.
    template <typename T>
    const T& AsStruct(const Type& type) const {
        return *std::launder(reinterpret_cast<const T*>(StructData(type, sizeof(T))));
    }

    // Checked conversions with the class library's general conversion rules: none gives the
    // type's empty value, numbers convert with range checks (double to integer rounds half to
    // even; out of range throws OverflowException), text is parsed (FormatException), and
    // anything else throws InvalidCastException.
    bool ToBool() const;
    char16_t ToChar() const;
    int8_t ToSByte() const;
    uint8_t ToByte() const;
    int16_t ToInt16() const;
    uint16_t ToUInt16() const;
    int32_t ToInt32() const;
    uint32_t ToUInt32() const;
    int64_t ToInt64() const;
    uint64_t ToUInt64() const;
    float ToFloat() const;
    double ToDouble() const;
    // Default text form; "" for none.
    std::string ToStringValue() const;
    DateTimeValue ToDateTime() const;

    // Conversion to a C++ type through ValueTraits<T> (the checked conversions above for numbers
    // and text, unboxing for objects, enums and structs).
    template <typename T>
    T As() const;

    // Same kind and equal value (no numeric cross-kind equality); strings by content; objects by
    // identity; a destroyed engine object equals none.
    bool operator==(const Value& other) const;
    size_t Hash() const;
    // "None", "Int32(5)", "String(\"a\")", "EngineObject(dead)", ...
    std::string DebugString() const;

private:
    struct TypeRef {
        const Type* type;
    };
    struct EngineRef {
        std::weak_ptr<Object> ptr;
        const Object* id;
    };
    struct ObjectRef {
        std::shared_ptr<Object> ptr;
    };
    struct LuaFunctionRef {
        std::shared_ptr<Object> ptr;
    };
    struct LuaTableRef {
        std::shared_ptr<Object> ptr;
    };
    using Data = std::variant<std::monostate, bool, char16_t, int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t,
                              int64_t, uint64_t, float, double, std::shared_ptr<const std::string>, DateTimeValue,
                              EnumValue, TypeRef, EngineRef, ObjectRef, std::shared_ptr<const StructBox>,
                              std::shared_ptr<ValueArray>, LuaFunctionRef, LuaTableRef>;

    template <typename I>
    static auto Exact(I v) {
        if constexpr (std::is_signed_v<I>) {
            if constexpr (sizeof(I) == 1) return static_cast<int8_t>(v);
            else if constexpr (sizeof(I) == 2) return static_cast<int16_t>(v);
            else if constexpr (sizeof(I) == 4) return static_cast<int32_t>(v);
            else return static_cast<int64_t>(v);
        } else {
            if constexpr (sizeof(I) == 1) return static_cast<uint8_t>(v);
            else if constexpr (sizeof(I) == 2) return static_cast<uint16_t>(v);
            else if constexpr (sizeof(I) == 4) return static_cast<uint32_t>(v);
            else return static_cast<uint64_t>(v);
        }
    }
    const void* StructData(const Type& type, size_t size) const;
    // Integer view of an integral, char or enum value.
    struct IntView {
        int64_t s = 0;
        uint64_t u = 0;
        bool isUnsigned = false;
    };
    std::optional<IntView> Integer() const;
    template <typename T>
    T ToIntegral(const char* typeName) const;

    Data data_;
};

struct ValueHash {
    size_t operator()(const Value& v) const { return v.Hash(); }
};

// "System.Int32" style name of a value's run-time type; "null" for none.
std::string TypeNameOf(const Value& v);

// Composite formatting over values (numbers keep their width for "X").
FormatArg ToFormatArg(const Value& v);
std::string Format(std::string_view format, const std::vector<Value>& args);

}  // namespace corelib

// Type.h defines ValueTraits and Value::As<T>; every user of Value gets them.
#include "platform/corelib/Type.h"
