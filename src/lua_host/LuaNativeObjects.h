#pragma once
// Plain native objects that the CS and STR modules take from or hand to Lua beside the
// runtime's own (strings, boxed numbers, arrays): type objects, enumeration values of types
// without a Lua enum, date-time values, readable byte streams and text encodings.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/corelib/Object.h"
#include "platform/corelib/Type.h"
#include "platform/corelib/Value.h"

namespace vask {

// A run-time type passed as a value (what a binding's typeof hands to Lua).
class TypeObject : public corelib::Object {
public:
    explicit TypeObject(const corelib::Type& type) : type_(&type) {}
    const corelib::Type& Type() const noexcept { return *type_; }
    std::string ToString() const override { return type_->FullName(); }

private:
    const corelib::Type* type_;
};

// An enumeration value of a type that has no Lua enum class.
class EnumObject : public corelib::Object {
public:
    EnumObject(const corelib::Type& type, int64_t value) : type_(&type), value_(value) {}
    const corelib::Type& Type() const noexcept { return *type_; }
    int64_t Value() const noexcept { return value_; }
    corelib::Value ToValue() const { return corelib::Value::FromEnum(*type_, value_); }
    // The member's name, or the number for a value without one.
    std::string ToString() const override {
        auto name = type_->EnumName(value_);
        return name ? *name : std::to_string(value_);
    }

private:
    const corelib::Type* type_;
    int64_t value_;
};

// A native date-time value.
class DateTimeObject : public corelib::Object {
public:
    explicit DateTimeObject(corelib::DateTimeValue value) : value_(value) {}
    corelib::DateTimeValue Value() const noexcept { return value_; }

private:
    corelib::DateTimeValue value_;
};

// A readable stream of bytes.
class ByteStream : public corelib::Object {
public:
    virtual bool CanRead() const = 0;
    // The next byte, or -1 at the end of the stream.
    virtual int ReadByte() = 0;
    virtual void Dispose() = 0;
};

// A text encoding of the class library (no Lua binding of its own).
class TextEncoding : public corelib::Object {
public:
    enum class Kind { Utf8, Ascii, Utf16LE, Utf16BE, Latin1 };

    static const TextEncoding& UTF8();
    static const TextEncoding& ASCII();
    // By code page; ArgumentException for one that is not known.
    static const TextEncoding& GetEncoding(int32_t codePage);
    // By name, case-insensitive; ArgumentException for one that is not known.
    static const TextEncoding& GetEncoding(std::string_view name);

    TextEncoding(Kind kind, int32_t codePage, std::string webName)
        : kind_(kind), codePage_(codePage), webName_(std::move(webName)) {}
    Kind EncodingKind() const noexcept { return kind_; }
    int32_t CodePage() const noexcept { return codePage_; }
    const std::string& WebName() const noexcept { return webName_; }
    std::string ToString() const override { return webName_; }

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // The shared instance of this encoding, for pushing to Lua.
    std::shared_ptr<corelib::Object> Shared() const;

private:
    Kind kind_;
    int32_t codePage_;
    std::string webName_;
};

}  // namespace vask
