#pragma once
// Plain native objects the runtime itself hands to Lua: native strings, boxed exact numbers
// (64-bit integers included) and native arrays (one Lua class for all of them).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/corelib/Object.h"
#include "platform/lua/LuaApi.h"

namespace luart {

// A native string passed as an object; scripts may use it wherever a string is expected.
class NativeString : public corelib::Object {
public:
    explicit NativeString(std::string value) : value_(std::move(value)) {}
    const std::string& Value() const noexcept { return value_; }
    std::string ToString() const override { return value_; }

private:
    std::string value_;
};

enum class NumberKind : uint8_t { Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, UInt64, Float, Double };

// A number that keeps its exact native type across Lua.
class BoxedNumber : public corelib::Object {
public:
    BoxedNumber(NumberKind kind, int64_t i) : kind_(kind), i_(i) {}
    BoxedNumber(NumberKind kind, uint64_t u) : kind_(kind), u_(u) {}
    BoxedNumber(NumberKind kind, double d) : kind_(kind), d_(d) {}

    template <class T>
    static std::shared_ptr<BoxedNumber> Make(T v);

    NumberKind Kind() const noexcept { return kind_; }
    bool IsFloating() const noexcept { return kind_ == NumberKind::Float || kind_ == NumberKind::Double; }
    bool IsUnsigned64() const noexcept { return kind_ == NumberKind::UInt64; }
    double ToDouble() const noexcept;
    int64_t ToInt64() const noexcept;
    uint64_t ToUInt64() const noexcept;
    std::string ToString() const override;

private:
    NumberKind kind_;
    union {
        int64_t i_;
        uint64_t u_;
        double d_;
    };
};

template <class T>
std::shared_ptr<BoxedNumber> BoxedNumber::Make(T v) {
    using K = NumberKind;
    if constexpr (std::is_same_v<T, int8_t>) return std::make_shared<BoxedNumber>(K::Int8, int64_t{v});
    else if constexpr (std::is_same_v<T, uint8_t>) return std::make_shared<BoxedNumber>(K::UInt8, int64_t{v});
    else if constexpr (std::is_same_v<T, int16_t>) return std::make_shared<BoxedNumber>(K::Int16, int64_t{v});
    else if constexpr (std::is_same_v<T, uint16_t>) return std::make_shared<BoxedNumber>(K::UInt16, int64_t{v});
    else if constexpr (std::is_same_v<T, int32_t>) return std::make_shared<BoxedNumber>(K::Int32, int64_t{v});
    else if constexpr (std::is_same_v<T, uint32_t>) return std::make_shared<BoxedNumber>(K::UInt32, int64_t{v});
    else if constexpr (std::is_same_v<T, int64_t>) return std::make_shared<BoxedNumber>(K::Int64, int64_t{v});
    else if constexpr (std::is_same_v<T, uint64_t>) return std::make_shared<BoxedNumber>(K::UInt64, uint64_t{v});
    else if constexpr (std::is_same_v<T, float>) return std::make_shared<BoxedNumber>(K::Float, double{v});
    else return std::make_shared<BoxedNumber>(K::Double, static_cast<double>(v));
}

// Every native array: a length and 0-based items.
class NativeArray : public corelib::Object {
public:
    virtual int Length() const = 0;
    // Pushes item i (0 <= i < Length()).
    virtual void PushItem(lua_State* L, int i) const = 0;
    // Sets item i from the Lua value at valueIdx; throws on a value of the wrong type.
    virtual void SetItem(lua_State* L, int i, int valueIdx) = 0;
    std::string ToString() const override { return "Array"; }
};

// A byte array.
class ByteArray : public NativeArray {
public:
    ByteArray() = default;
    explicit ByteArray(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::vector<uint8_t>& Bytes() noexcept { return bytes_; }
    const std::vector<uint8_t>& Bytes() const noexcept { return bytes_; }
    int Length() const override { return static_cast<int>(bytes_.size()); }
    void PushItem(lua_State* L, int i) const override { lua_pushnumber(L, bytes_[i]); }
    void SetItem(lua_State* L, int i, int valueIdx) override;
    std::string ToString() const override { return "Byte[]"; }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace luart
