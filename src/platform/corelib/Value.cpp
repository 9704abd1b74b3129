/*
 * Builds boxed values, reads them back, and converts, compares, hashes and prints them, with one
 * variant as the only state of a value. The variant's index doubles as the kind, so the switches
 * here pick an alternative by kind and then read it with std::get. Numeric conversions first widen
 * integral kinds to a signed or unsigned 64-bit view and then narrow that with a range check,
 * while reals and text take their own paths to the same overflow messages. Equality and hashing
 * must agree with each other, and text for formatting and debugging comes from the default string
 * form.
 */
#include "platform/corelib/Value.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "platform/corelib/Clock.h"
#include "platform/corelib/DateFormat.h"
#include "platform/corelib/Format.h"
#include "platform/corelib/Parse.h"
#include "platform/corelib/Text.h"

namespace corelib {

// The table is indexed by the enum's number, so a new kind needs its name at the same position
// here, in the enum and in the variant behind Kind(). A number past the end gives "?" instead of
// reading outside the table.
const char* ValueKindName(ValueKind kind) noexcept {
    static const char* const names[] = {"None",   "Bool",   "Char",         "SByte",  "Byte",   "Int16",
                                        "UInt16", "Int32",  "UInt32",       "Int64",  "UInt64", "Float",
                                        "Double", "String", "DateTime",     "Enum",   "Type",   "EngineObject",
                                        "Object", "Struct", "Array",        "LuaFunction", "LuaTable"};
    auto i = static_cast<size_t>(kind);
    return i < std::size(names) ? names[i] : "?";
}

// Copies the bytes into an array of max_align_t elements so the data starts at an address aligned
// for ordinary types. The element count is the size rounded up plus one: with 16-byte elements, 20
// bytes give (20 + 15) / 16 + 1 = 3. The extra element leaves a real allocation even for size 0.
// The box keeps only a pointer to the type, which must outlive it.
StructBox::StructBox(const Type& type, const void* bytes, size_t size)
    : type_(&type), size_(size),
      storage_(new std::max_align_t[(size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t) + 1]) {
    if (size) std::memcpy(storage_.get(), bytes, size);
}

// ---------------------------------------------------------------------------------------------
// Construction and access.

Value Value::FromString(std::optional<std::string> v) { return v ? Value(std::move(*v)) : Value(); }

Value Value::FromEnum(const Type& enumType, int64_t value) {
    Value r;
    r.data_ = EnumValue{&enumType, value};
    return r;
}

Value Value::FromType(const Type& type) {
    Value r;
    r.data_ = TypeRef{&type};
    return r;
}

// Chooses the ownership from the object itself: an engine object is held weakly, so the value does
// not keep it alive, while any other object is kept alive by the value. The raw address stored
// beside the weak pointer is an identity for comparing and hashing after the object is gone and
// must not be dereferenced.
Value Value::FromObject(std::shared_ptr<Object> obj) {
    Value r;
    if (!obj) return r;
    if (obj->IsEngineObject()) {
        const Object* id = obj.get();
        r.data_ = EngineRef{std::weak_ptr<Object>(obj), id};
    } else {
        r.data_ = ObjectRef{std::move(obj)};
    }
    return r;
}

// Unlike FromObject, this takes the reference as engine kind without asking the object. If the
// object has already expired, the id is null, and the value still has kind EngineObject although
// IsNone() is true.
Value Value::FromEngineObject(const std::weak_ptr<Object>& obj) {
    Value r;
    auto locked = obj.lock();
    r.data_ = EngineRef{obj, locked.get()};
    return r;
}

// The size must equal the type's own struct size, since later reads and the type's struct
// operations work on the raw bytes. The bytes are copied, so the caller's buffer may go away
// afterwards, and copies of the value share one box.
Value Value::FromStructBytes(const Type& type, const void* bytes, size_t size) {
    if (type.StructSize() != size) throw ArgumentException("Struct size does not match type '" + type.FullName() + "'.");
    Value r;
    r.data_ = std::shared_ptr<const StructBox>(std::make_shared<StructBox>(type, bytes, size));
    return r;
}

// Shares the caller's array instead of copying it, so changes to the items show through every
// value that holds it. A null pointer gives none, which means a value of kind Array has a non-null
// array.
Value Value::FromArray(std::shared_ptr<ValueArray> array) {
    Value r;
    if (array) r.data_ = std::move(array);
    return r;
}

// Takes over the items as they are; they are not checked against or converted to the element type.
Value Value::MakeArray(const Type& elementType, std::vector<Value> items) {
    auto a = std::make_shared<ValueArray>();
    a->elementType = &elementType;
    a->items = std::move(items);
    return FromArray(std::move(a));
}

Value Value::FromLuaFunction(std::shared_ptr<Object> handle) {
    Value r;
    if (handle) r.data_ = LuaFunctionRef{std::move(handle)};
    return r;
}

Value Value::FromLuaTable(std::shared_ptr<Object> handle) {
    Value r;
    if (handle) r.data_ = LuaTableRef{std::move(handle)};
    return r;
}

// Needs both tests for an engine reference: the lock fails once the object's memory is released,
// and IsAlive() is false for one that was destroyed while something else still holds it.
bool Value::IsNone() const {
    if (std::holds_alternative<std::monostate>(data_)) return true;
    if (auto* e = std::get_if<EngineRef>(&data_)) {
        auto p = e->ptr.lock();
        return !p || !p->IsAlive();
    }
    return false;
}

// Works from the stored kind, so a destroyed engine object that still exists reports its own type,
// and only one that has been released gives nullptr. An object without type information counts as
// the base object type.
const Type* Value::GetType() const {
    switch (Kind()) {
        case ValueKind::None: return nullptr;
        case ValueKind::Enum: return std::get<EnumValue>(data_).type;
        case ValueKind::Type: return &ValueTraits<const Type*>::DeclaredType();
        case ValueKind::EngineObject:
        case ValueKind::Object:
        case ValueKind::LuaFunction:
        case ValueKind::LuaTable: {
            auto obj = RawObject();
            if (!obj) return nullptr;
            const Type* t = obj->GetType();
            return t ? t : &Type::ObjectType();
        }
        case ValueKind::Struct: return &std::get<std::shared_ptr<const StructBox>>(data_)->BoxType();
        case ValueKind::Array: {
            const Type* e = std::get<std::shared_ptr<ValueArray>>(data_)->elementType;
            // An array without an element type is reported as an array of the base object type.
            return &(e ? e : &Type::ObjectType())->MakeArrayType();
        }
        default: return detail::KindType(Kind());
    }
}

// The pointer leads into the shared string and stays valid only while this value or a copy of it
// still holds that string.
const std::string* Value::StringPtr() const {
    auto* s = std::get_if<std::shared_ptr<const std::string>>(&data_);
    return s ? s->get() : nullptr;
}

std::optional<std::string> Value::AsString() const {
    if (const std::string* s = StringPtr()) return *s;
    return std::nullopt;
}

std::shared_ptr<Object> Value::RawObject() const {
    switch (Kind()) {
        case ValueKind::EngineObject: return std::get<EngineRef>(data_).ptr.lock();
        case ValueKind::Object: return std::get<ObjectRef>(data_).ptr;
        case ValueKind::LuaFunction: return std::get<LuaFunctionRef>(data_).ptr;
        case ValueKind::LuaTable: return std::get<LuaTableRef>(data_).ptr;
        default: return nullptr;
    }
}

// Only the engine kind is asked whether it is alive; the other handles are returned as stored.
std::shared_ptr<Object> Value::AsObject() const {
    auto p = RawObject();
    if (p && Kind() == ValueKind::EngineObject && !p->IsAlive()) return nullptr;
    return p;
}

std::weak_ptr<Object> Value::AsWeakObject() const {
    if (auto* e = std::get_if<EngineRef>(&data_)) return e->ptr;
    return RawObject();
}

const Type* Value::AsType() const {
    auto* t = std::get_if<TypeRef>(&data_);
    return t ? t->type : nullptr;
}

EnumValue Value::AsEnum() const {
    auto* e = std::get_if<EnumValue>(&data_);
    return e ? *e : EnumValue{};
}

// Returns a reference to avoid touching the share count. For other kinds it refers to a static
// null pointer; for an array it refers into this value, so it must not be used after the value is
// reassigned or destroyed.
const std::shared_ptr<ValueArray>& Value::AsArray() const {
    static const std::shared_ptr<ValueArray> none;
    auto* a = std::get_if<std::shared_ptr<ValueArray>>(&data_);
    return a ? *a : none;
}

const StructBox* Value::AsStructBox() const {
    auto* b = std::get_if<std::shared_ptr<const StructBox>>(&data_);
    return b ? b->get() : nullptr;
}

// Types are matched by address, so a box of a different struct is refused even when the layouts
// are the same. The size is checked too, because AsStruct reads the returned bytes as its C++
// type.
const void* Value::StructData(const Type& type, size_t size) const {
    const StructBox* box = AsStructBox();
    if (!box || &box->BoxType() != &type || box->Size() != size) throw InvalidCastException();
    return box->Data();
}

// ---------------------------------------------------------------------------------------------
// Conversions.

namespace {

// Two messages are used: kinds that have conversions in general name the refused target, and the
// rest, such as objects, structs and arrays, are reported as not convertible at all.
[[noreturn]] void InvalidCast(const Value& from, const char* to) {
    switch (from.Kind()) {
        case ValueKind::Bool:
        case ValueKind::Char:
        case ValueKind::SByte:
        case ValueKind::Byte:
        case ValueKind::Int16:
        case ValueKind::UInt16:
        case ValueKind::Int32:
        case ValueKind::UInt32:
        case ValueKind::Int64:
        case ValueKind::UInt64:
        case ValueKind::Float:
        case ValueKind::Double:
        case ValueKind::String:
        case ValueKind::DateTime:
        case ValueKind::Enum:
            throw InvalidCastException("Invalid cast from '" + TypeNameOf(from) + "' to '" + to + "'.");
        default:
            throw InvalidCastException("Unable to cast object of type '" + TypeNameOf(from) +
                                       "' to type 'System.IConvertible'.");
    }
}

// Convert's rounding of a real to an integer: to nearest, ties to even.
double RoundHalfEven(double d) {
    // floor rounds towards negative infinity, so the difference lies in [0, 1) for negative input
    // as well. 2.5 gives 2 with a tie and stays at 2, 3.5 gives 3 and moves up to 4, and -2.5
    // gives -3 and moves up to -2.
    double r = std::floor(d);
    double diff = d - r;
    // fmod keeps the sign of its first argument, so an odd negative number gives -1; testing
    // against zero, not against 1, catches both signs.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
    return r;
}

// Declared without a body, so using a conversion helper with an integer type that has no entry
// below fails to compile.
template <typename T>
struct IntInfo;
#define CORELIB_INT_INFO(T, Msg)                                                                 \
    template <>                                                                                 \
    struct IntInfo<T> {                                                                         \
        static constexpr const char* overflow = "Value was either too large or too small for " Msg "."; \
    };
CORELIB_INT_INFO(int8_t, "a signed byte")
CORELIB_INT_INFO(uint8_t, "an unsigned byte")
CORELIB_INT_INFO(int16_t, "an Int16")
CORELIB_INT_INFO(uint16_t, "a UInt16")
CORELIB_INT_INFO(int32_t, "an Int32")
CORELIB_INT_INFO(uint32_t, "a UInt32")
CORELIB_INT_INFO(int64_t, "an Int64")
CORELIB_INT_INFO(uint64_t, "a UInt64")
CORELIB_INT_INFO(char16_t, "a character")
#undef CORELIB_INT_INFO

template <typename T>
T FromSigned(int64_t v) {
    // The upper bound is compared unsigned because the maximum of uint64_t does not fit in
    // int64_t. The v > 0 guard keeps a negative number from turning into a huge unsigned one in
    // that comparison. For uint8_t, -1 fails the first test and 300 fails the second.
    if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        (v > 0 && static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
        throw OverflowException(IntInfo<T>::overflow);
    return static_cast<T>(v);
}

template <typename T>
T FromUnsigned(uint64_t v) {
    // The source cannot be negative, so only the upper bound needs a test.
    if (v > static_cast<uint64_t>(std::numeric_limits<T>::max())) throw OverflowException(IntInfo<T>::overflow);
    return static_cast<T>(v);
}

template <typename T>
T FromReal(double d) {
    // NaN must be caught first, as both range comparisons below are false for it and the cast
    // would be undefined. Infinities need no such test, since they fail one of the bounds.
    if (std::isnan(d)) throw OverflowException(IntInfo<T>::overflow);
    double r = RoundHalfEven(d);
    // Bounds as exact doubles: [min, max + 1).
    const double lo = static_cast<double>(std::numeric_limits<T>::min());
    // The bound is a power of two because the largest int64_t has no exact double: it rounds up to
    // 2^63, and a test against it with > would let 2^63 through. For uint8_t the bound is 256, and
    // since rounding comes first, 255.4 becomes 255 and passes while 255.5 becomes 256 and
    // overflows.
    const double hiExclusive = std::ldexp(1.0, std::numeric_limits<T>::digits);
    if (r < lo || r >= hiExclusive) throw OverflowException(IntInfo<T>::overflow);
    return static_cast<T>(r);
}

// The 32-bit and 64-bit types have their own parsers; narrower ones are parsed as int64_t and then
// narrowed, so "300" for uint8_t parses but fails the range check.
template <typename T>
T FromText(const std::string& s) {
    try {
        if constexpr (std::is_same_v<T, int32_t>) return ParseInt32(s);
        else if constexpr (std::is_same_v<T, int64_t>) return ParseInt64(s);
        else if constexpr (std::is_same_v<T, uint32_t>) return ParseUInt32(s);
        else if constexpr (std::is_same_v<T, uint64_t>) return ParseUInt64(s);
        else return FromSigned<T>(ParseInt64(s));
    } catch (const OverflowException&) {
        // An overflow from the parser is thrown again with the message of the requested type, so
        // "too large" names the type the caller asked for and not the one used for parsing. Other
        // exceptions, such as bad format, pass through unchanged.
        throw OverflowException(IntInfo<T>::overflow);
    }
}

}  // namespace

// Widens without loss and records which half holds the number; the other half stays 0, which lets
// equality compare both halves. Bool is left out, so each conversion handles it separately, while
// enums count as signed.
std::optional<Value::IntView> Value::Integer() const {
    auto sv = [](int64_t v) { return IntView{v, 0, false}; };
    auto uv = [](uint64_t v) { return IntView{0, v, true}; };
    switch (Kind()) {
        case ValueKind::Char: return uv(std::get<char16_t>(data_));
        case ValueKind::SByte: return sv(std::get<int8_t>(data_));
        case ValueKind::Byte: return uv(std::get<uint8_t>(data_));
        case ValueKind::Int16: return sv(std::get<int16_t>(data_));
        case ValueKind::UInt16: return uv(std::get<uint16_t>(data_));
        case ValueKind::Int32: return sv(std::get<int32_t>(data_));
        case ValueKind::UInt32: return uv(std::get<uint32_t>(data_));
        case ValueKind::Int64: return sv(std::get<int64_t>(data_));
        case ValueKind::UInt64: return uv(std::get<uint64_t>(data_));
        case ValueKind::Enum: return sv(std::get<EnumValue>(data_).value);
        default: return std::nullopt;
    }
}

// Integral kinds, including Char and Enum, are handled by the view before the switch, so the
// switch sees only what is left. Each path ends in a range check for T except none and Bool, whose
// results fit in every integer type.
template <typename T>
T Value::ToIntegral(const char* typeName) const {
    if (auto i = Integer()) return i->isUnsigned ? FromUnsigned<T>(i->u) : FromSigned<T>(i->s);
    switch (Kind()) {
        case ValueKind::None: return T{};
        case ValueKind::Bool: return std::get<bool>(data_) ? T{1} : T{0};
        case ValueKind::Float: return FromReal<T>(std::get<float>(data_));
        case ValueKind::Double: return FromReal<T>(std::get<double>(data_));
        case ValueKind::String: return FromText<T>(*StringPtr());
        default: InvalidCast(*this, typeName);
    }
}

int8_t Value::ToSByte() const { return ToIntegral<int8_t>("System.SByte"); }
uint8_t Value::ToByte() const { return ToIntegral<uint8_t>("System.Byte"); }
int16_t Value::ToInt16() const { return ToIntegral<int16_t>("System.Int16"); }
uint16_t Value::ToUInt16() const { return ToIntegral<uint16_t>("System.UInt16"); }
int32_t Value::ToInt32() const { return ToIntegral<int32_t>("System.Int32"); }
uint32_t Value::ToUInt32() const { return ToIntegral<uint32_t>("System.UInt32"); }
int64_t Value::ToInt64() const { return ToIntegral<int64_t>("System.Int64"); }
uint64_t Value::ToUInt64() const { return ToIntegral<uint64_t>("System.UInt64"); }

char16_t Value::ToChar() const {
    auto i = Integer();
    // Enums are excluded even though they have an integer view, so they fall through to the
    // invalid cast, as do Bool and the real kinds.
    if (i && Kind() != ValueKind::Enum) return i->isUnsigned ? FromUnsigned<char16_t>(i->u) : FromSigned<char16_t>(i->s);
    switch (Kind()) {
        case ValueKind::None: return u'\0';
        case ValueKind::String: {
            std::u16string units = ToUtf16(*StringPtr());
            // The length is counted in UTF-16 units after decoding, so empty text is refused, and
            // so is a single character that needs a surrogate pair.
            if (units.size() != 1) throw FormatException("String must be exactly one character long.");
            return units[0];
        }
        default: InvalidCast(*this, "System.Char");
    }
}

bool Value::ToBool() const {
    auto i = Integer();
    // Char has an integer view but no conversion to Bool, so it is passed on to the switch and
    // rejected there.
    if (i && Kind() != ValueKind::Char) return i->isUnsigned ? i->u != 0 : i->s != 0;
    switch (Kind()) {
        case ValueKind::None: return false;
        case ValueKind::Bool: return std::get<bool>(data_);
        case ValueKind::Float: return std::get<float>(data_) != 0.0f;
        // NaN compares unequal to zero and therefore converts to true.
        case ValueKind::Double: return std::get<double>(data_) != 0.0;
        case ValueKind::String: return ParseBool(*StringPtr());
        default: InvalidCast(*this, "System.Boolean");
    }
}

double Value::ToDouble() const {
    auto i = Integer();
    // 64-bit integers beyond 2^53 may be rounded to the nearest double here. Char is kept out and
    // is rejected by the switch.
    if (i && Kind() != ValueKind::Char) return i->isUnsigned ? static_cast<double>(i->u) : static_cast<double>(i->s);
    switch (Kind()) {
        case ValueKind::None: return 0.0;
        case ValueKind::Bool: return std::get<bool>(data_) ? 1.0 : 0.0;
        case ValueKind::Float: return std::get<float>(data_);
        case ValueKind::Double: return std::get<double>(data_);
        case ValueKind::String: return ParseDouble(*StringPtr());
        default: InvalidCast(*this, "System.Double");
    }
}

float Value::ToFloat() const {
    switch (Kind()) {
        case ValueKind::String: return ParseFloat(*StringPtr());
        case ValueKind::Char: InvalidCast(*this, "System.Single");
        case ValueKind::Float: return std::get<float>(data_);
        default: break;
    }
    if (auto i = Integer()) return i->isUnsigned ? static_cast<float>(i->u) : static_cast<float>(i->s);
    try {
        return static_cast<float>(ToDouble());
    } catch (const InvalidCastException&) {
        InvalidCast(*this, "System.Single");
    }
}

// Only a stored date or none converts; numbers and text are not interpreted as dates.
DateTimeValue Value::ToDateTime() const {
    switch (Kind()) {
        case ValueKind::None: return DateTimeValue{};
        case ValueKind::DateTime: return std::get<DateTimeValue>(data_);
        default: InvalidCast(*this, "System.DateTime");
    }
}

std::string Value::ToStringValue() const {
    switch (Kind()) {
        case ValueKind::None: return std::string();
        case ValueKind::Bool: return ToString(std::get<bool>(data_));
        case ValueKind::Char: return ToUtf8(std::get<char16_t>(data_));
        case ValueKind::Float: return ToString(std::get<float>(data_));
        case ValueKind::Double: return ToString(std::get<double>(data_));
        case ValueKind::String: return *StringPtr();
        case ValueKind::DateTime: {
            const auto& d = std::get<DateTimeValue>(data_);
            // Ticks count from year 1, so they are shifted to the Unix epoch before being scaled
            // to milliseconds; a value equal to kUnixEpochTicks gives 0. The clock kind is not
            // consulted, so equal ticks print the same text for Utc and Local.
            int64_t ms = (d.ticks - kUnixEpochTicks) / kTicksPerMillisecond;
            return FormatDate(CivilFromUnixMilliseconds(ms), "MM/dd/yyyy HH:mm:ss");
        }
        case ValueKind::Enum: {
            const auto& e = std::get<EnumValue>(data_);
            // A number without a name in the enum type is printed as a plain number.
            if (auto name = e.type->EnumName(e.value)) return *name;
            return ToString(e.value);
        }
        case ValueKind::Type: return std::get<TypeRef>(data_).type->FullName();
        case ValueKind::EngineObject:
        case ValueKind::Object:
        case ValueKind::LuaFunction:
        case ValueKind::LuaTable: {
            // A released engine object gives empty text, but one that is destroyed and still held
            // elsewhere is asked for its own text.
            auto obj = RawObject();
            return obj ? obj->ToString() : std::string();
        }
        case ValueKind::Struct: {
            const StructBox* box = AsStructBox();
            return box->BoxType().StructToString(box->Data());
        }
        case ValueKind::Array: return GetType()->FullName();
        // Just the fixed-width integers arrive here, so the view is present and the fallback only
        // satisfies the optional.
        default: {
            IntView i = Integer().value_or(IntView{});
            return i.isUnsigned ? ToString(i.u) : ToString(i.s);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Equality, hashing, text.

bool Value::operator==(const Value& other) const {
    // Different kinds are unequal before any value is read, so Int32 5 and Int64 5 differ. It also
    // guarantees that the std::get calls on the other value below find the same alternative.
    if (data_.index() != other.data_.index()) return false;
    switch (Kind()) {
        case ValueKind::None: return true;
        case ValueKind::Float: {
            float a = std::get<float>(data_), b = std::get<float>(other.data_);
            // NaN is treated as equal to NaN so that a value equals itself and can be found again
            // as a hash key. Hash() gives all NaNs of one kind the same result for this reason.
            return a == b || (std::isnan(a) && std::isnan(b));
        }
        case ValueKind::Double: {
            double a = std::get<double>(data_), b = std::get<double>(other.data_);
            return a == b || (std::isnan(a) && std::isnan(b));
        }
        case ValueKind::String: return *StringPtr() == *other.StringPtr();
        case ValueKind::Enum: {
            const auto &a = std::get<EnumValue>(data_), &b = std::get<EnumValue>(other.data_);
            return a.type == b.type && a.value == b.value;
        }
        case ValueKind::Type: return AsType() == other.AsType();
        case ValueKind::EngineObject: {
            const auto &a = std::get<EngineRef>(data_), &b = std::get<EngineRef>(other.data_);
            // Owner comparison works without locking, so it still holds after the object is gone.
            // The address alone would not do, because a later object may be placed at the same
            // one; two references match only if they also share ownership.
            return !a.ptr.owner_before(b.ptr) && !b.ptr.owner_before(a.ptr) && a.id == b.id;
        }
        case ValueKind::Object:
        case ValueKind::LuaFunction:
        case ValueKind::LuaTable: return RawObject() == other.RawObject();
        case ValueKind::Struct: {
            const StructBox *a = AsStructBox(), *b = other.AsStructBox();
            return &a->BoxType() == &b->BoxType() && a->BoxType().StructEquals(a->Data(), b->Data());
        }
        // Arrays compare by identity: two separate arrays with the same items are unequal.
        case ValueKind::Array: return AsArray() == other.AsArray();
        case ValueKind::Bool: return std::get<bool>(data_) == std::get<bool>(other.data_);
        case ValueKind::DateTime: return std::get<DateTimeValue>(data_) == std::get<DateTimeValue>(other.data_);
        default: {
            IntView a = Integer().value_or(IntView{}), b = other.Integer().value_or(IntView{});
            return a.s == b.s && a.u == b.u;
        }
    }
}

// Values that compare equal must give the same hash, so each case uses no more than what
// operator== compares. A change to one of the two functions needs the matching change in the
// other.
size_t Value::Hash() const {
    // The kind seeds the hash, which spreads the same number stored in different widths, such as
    // Int32 5 and Int64 5, over different results.
    size_t seed = static_cast<size_t>(Kind()) * 0x9E3779B97F4A7C15ull;
    auto mix = [&](size_t h) { return seed ^ (h + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2)); };
    switch (Kind()) {
        case ValueKind::None: return 0;
        case ValueKind::Float: {
            float f = std::get<float>(data_);
            // Negative zero equals positive zero but has other bits, so both are replaced by
            // positive zero before hashing.
            if (f == 0.0f) f = 0.0f;
            if (std::isnan(f)) return mix(1);
            return mix(std::hash<float>()(f));
        }
        case ValueKind::Double: {
            double d = std::get<double>(data_);
            if (d == 0.0) d = 0.0;
            if (std::isnan(d)) return mix(1);
            return mix(std::hash<double>()(d));
        }
        case ValueKind::String: return mix(std::hash<std::string>()(*StringPtr()));
        // The clock kind is left out because DateTimeValue compares ticks alone.
        case ValueKind::DateTime: return mix(std::hash<int64_t>()(std::get<DateTimeValue>(data_).ticks));
        case ValueKind::Enum: {
            const auto& e = std::get<EnumValue>(data_);
            return mix(std::hash<const void*>()(e.type) ^ std::hash<int64_t>()(e.value));
        }
        case ValueKind::Type: return mix(std::hash<const void*>()(AsType()));
        // Uses the stored address instead of locking, so the hash of a key does not change when
        // the engine object dies.
        case ValueKind::EngineObject: return mix(std::hash<const void*>()(std::get<EngineRef>(data_).id));
        case ValueKind::Object:
        case ValueKind::LuaFunction:
        case ValueKind::LuaTable: return mix(std::hash<const void*>()(RawObject().get()));
        case ValueKind::Struct: {
            const StructBox* b = AsStructBox();
            return mix(b->BoxType().StructHash(b->Data()));
        }
        // Hashes the address and not the items, so changing the contents of a shared array does
        // not move it in a hash table.
        case ValueKind::Array: return mix(std::hash<const void*>()(AsArray().get()));
        case ValueKind::Bool: return mix(std::get<bool>(data_) ? 1 : 2);
        default: {
            IntView i = Integer().value_or(IntView{});
            return mix(i.isUnsigned ? std::hash<uint64_t>()(i.u) : std::hash<int64_t>()(i.s));
        }
    }
}

std::string Value::DebugString() const {
    std::string kind = ValueKindName(Kind());
    switch (Kind()) {
        case ValueKind::None: return kind;
        case ValueKind::String: return kind + "(\"" + *StringPtr() + "\")";
        // Tells apart an object whose memory is released and one that is destroyed but still
        // referenced; the released case must be tested first, since IsAlive() needs an object to
        // call.
        case ValueKind::EngineObject: {
            auto obj = RawObject();
            if (!obj) return kind + "(gone)";
            if (!obj->IsAlive()) return kind + "(destroyed)";
            return kind + "(" + obj->ToString() + ")";
        }
        case ValueKind::Enum: return kind + "(" + GetType()->FullName() + "." + ToStringValue() + ")";
        case ValueKind::Struct: return kind + "(" + GetType()->FullName() + ": " + ToStringValue() + ")";
        case ValueKind::Array: {
            std::string out = kind + "(" + GetType()->FullName() + "[";
            const auto& items = AsArray()->items;
            // Items are printed with their kinds through the same function, so nested arrays are
            // written out in full.
            for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i].DebugString();
            return out + "])";
        }
        default: return kind + "(" + ToStringValue() + ")";
    }
}

// The result is "null" for a released engine object as well, while a destroyed one that still
// exists keeps its type name.
std::string TypeNameOf(const Value& v) {
    const Type* t = v.GetType();
    return t ? t->FullName() : "null";
}

// Integers carry their bit width along, because a negative number widened to 64 bits would
// otherwise lose it: SByte -1 is passed as -1 with width 8. The dereferences rely on the kind
// having selected the stored alternative.
FormatArg ToFormatArg(const Value& v) {
    switch (v.Kind()) {
        case ValueKind::None: return FormatArg();
        case ValueKind::Bool: return FormatArg(*v.TryGet<bool>());
        case ValueKind::Char: return FormatArg(*v.TryGet<char16_t>());
        case ValueKind::SByte: return FormatArg::Signed(*v.TryGet<int8_t>(), 8);
        case ValueKind::Byte: return FormatArg::Unsigned(*v.TryGet<uint8_t>(), 8);
        case ValueKind::Int16: return FormatArg::Signed(*v.TryGet<int16_t>(), 16);
        case ValueKind::UInt16: return FormatArg::Unsigned(*v.TryGet<uint16_t>(), 16);
        case ValueKind::Int32: return FormatArg::Signed(*v.TryGet<int32_t>(), 32);
        case ValueKind::UInt32: return FormatArg::Unsigned(*v.TryGet<uint32_t>(), 32);
        case ValueKind::Int64: return FormatArg::Signed(*v.TryGet<int64_t>(), 64);
        case ValueKind::UInt64: return FormatArg::Unsigned(*v.TryGet<uint64_t>(), 64);
        case ValueKind::Float: return FormatArg(*v.TryGet<float>());
        case ValueKind::Double: return FormatArg(*v.TryGet<double>());
        // Kinds without a case of their own, such as dates and enums, are passed as finished text.
        // The IsNone() test makes a dead engine object format like none instead of calling
        // ToStringValue() on it.
        default: return v.IsNone() ? FormatArg() : FormatArg(v.ToStringValue());
    }
}

std::string Format(std::string_view format, const std::vector<Value>& args) {
    std::vector<FormatArg> list;
    list.reserve(args.size());
    for (const Value& v : args) list.push_back(ToFormatArg(v));
    // The explicit span selects the overload over format arguments instead of this one. It only
    // views the list, which stays alive until the call returns, and argument positions match those
    // of the incoming values.
    return Format(format, std::span<const FormatArg>(list));
}

}  // namespace corelib
