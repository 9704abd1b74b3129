/*
 * Turns TypedValue trees into bytes and back. A value is one type code byte followed by its
 * content, with numbers in big-endian order and strings, arrays and objects led by a 4-byte length
 * or count. Encoding recurses between Encode and EncodeEntries and appends to one output vector;
 * decoding runs a Reader over the input, whose position and element count are shared by all nested
 * reads. Both directions count depth from 0 at the top value, so equal limits accept the same
 * nesting. Encoding errors throw InvalidOperationException; decoding errors throw
 * InvalidDataException with the offset.
 */
#include "platform/netclient/Codec.h"

#include <bit>
#include <cstring>
#include <string>

#include "platform/corelib/Exceptions.h"

namespace netclient {

namespace {

// Pushes the most significant byte first, whatever the machine's byte order. For the 16-bit value
// 0x0102, s = 1 gives 0x01 and then s = 0 gives 0x02.
template <class U>
void PutBE(std::vector<uint8_t>& out, U v) {
    for (int s = static_cast<int>(sizeof(U)) - 1; s >= 0; --s) out.push_back(static_cast<uint8_t>(v >> (8 * s)));
}

void PutLength(std::vector<uint8_t>& out, size_t n) {
    // A size that does not fit the 4-byte field throws; the cast alone would cut it down and the
    // reader would lose its place.
    if (n > UINT32_MAX) throw corelib::InvalidOperationException("typed value too long to encode");
    PutBE<uint32_t>(out, static_cast<uint32_t>(n));
}

// Floating-point values travel as their bit patterns, so negative zero and NaN bits survive.
// Signed integers go through the unsigned type of the same width: a 16-bit -2 becomes 0xFFFE and
// is written as FF FE.
template <class T>
void PutScalar(std::vector<uint8_t>& out, T v) {
    if constexpr (std::is_same_v<T, bool>) {
        out.push_back(v ? 1 : 0);
    } else if constexpr (std::is_same_v<T, float>) {
        PutBE<uint32_t>(out, std::bit_cast<uint32_t>(v));
    } else if constexpr (std::is_same_v<T, double>) {
        PutBE<uint64_t>(out, std::bit_cast<uint64_t>(v));
    } else {
        PutBE<std::make_unsigned_t<T>>(out, static_cast<std::make_unsigned_t<T>>(v));
    }
}

// Length, then the raw bytes: "ab" becomes 00 00 00 02 61 62.
void PutBytes(std::vector<uint8_t>& out, const void* p, size_t n) {
    PutLength(out, n);
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

// Declared ahead because EncodeEntries and Encode call each other.
void Encode(const TypedValue& v, std::vector<uint8_t>& out, uint32_t depth, uint32_t maxDepth);

// Writes neither the OBJECT code nor a depth check; both are the caller's part. Keys carry no type
// code, only length and bytes. One entry "a" gives the count 00 00 00 01, the key 00 00 00 01 61
// and then the encoded value.
void EncodeEntries(const TypedObject& o, std::vector<uint8_t>& out, uint32_t depth, uint32_t maxDepth) {
    PutLength(out, o.Size());
    for (const auto& [k, val] : o.entries()) {
        PutBytes(out, k.data(), k.size());
        Encode(val, out, depth + 1, maxDepth);
    }
}

void Encode(const TypedValue& v, std::vector<uint8_t>& out, uint32_t depth, uint32_t maxDepth) {
    // A value without content is written as NULL_VALUE alone, whatever code it carries, and reads
    // back as a plain null.
    if (!v.HasContent()) {
        out.push_back(static_cast<uint8_t>(TypeCode::NULL_VALUE));
        return;
    }
    out.push_back(static_cast<uint8_t>(v.code()));
    std::visit(
        [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, std::monostate>) {
            } else if constexpr (std::is_arithmetic_v<C>) {
                PutScalar(out, c);
            } else if constexpr (std::is_same_v<C, std::string>) {
                PutBytes(out, c.data(), c.size());
            } else if constexpr (std::is_same_v<C, std::vector<uint8_t>>) {
                PutBytes(out, c.data(), c.size());
            } else if constexpr (std::is_same_v<C, ClassPayload>) {
                PutBytes(out, c.bytes.data(), c.bytes.size());
            } else if constexpr (std::is_same_v<C, std::vector<std::string>>) {
                PutLength(out, c.size());
                for (const auto& s : c) PutBytes(out, s.data(), s.size());
            } else if constexpr (std::is_same_v<C, std::shared_ptr<TypedArray>>) {
                // With maxDepth 2, containers at depth 0 and 1 pass and one at depth 2 throws,
                // while a plain value at depth 2 is still written. The check also stops the
                // recursion for a container that holds itself.
                if (depth >= maxDepth)
                    throw corelib::InvalidOperationException("typed value nested deeper than " +
                                                             std::to_string(maxDepth));
                PutLength(out, c->Size());
                for (const auto& e : c->items()) Encode(e, out, depth + 1, maxDepth);
            } else if constexpr (std::is_same_v<C, std::shared_ptr<TypedObject>>) {
                if (depth >= maxDepth)
                    throw corelib::InvalidOperationException("typed value nested deeper than " +
                                                             std::to_string(maxDepth));
                EncodeEntries(*c, out, depth, maxDepth);
            } else {
                PutLength(out, c.size());
                // Iterating a vector<bool> yields proxy objects; the cast turns them into real
                // bools so that PutScalar picks its bool branch.
                for (auto e : c) PutScalar(out, static_cast<typename C::value_type>(e));
            }
        },
        v.content());
}

// Reads one value at a time from a bounded span; every read checks what is left first.
class Reader {
public:
    // Oversized input is refused before a byte is read. The limits are kept by reference and must
    // outlive the reader.
    Reader(std::span<const uint8_t> in, const DecodeLimits& limits) : in_(in), limits_(limits) {
        if (in.size() > limits.maxTotalBytes)
            Fail("typed data of " + std::to_string(in.size()) + " bytes exceeds the limit of " +
                 std::to_string(limits.maxTotalBytes));
    }

    // Reads one type code and its content, calling itself with depth + 1 for what containers hold.
    // Each call counts one element, so containers and nulls use up the limit too.
    TypedValue Value(uint32_t depth) {
        CountElements(1);
        // Where the type code stands; nesting and unknown-code errors go back to it so that the
        // message names that offset.
        const size_t at = pos_;
        const uint8_t code = Take(1)[0];
        switch (static_cast<TypeCode>(code)) {
            case TypeCode::NULL_VALUE: return TypedValue();
            case TypeCode::BOOL: return TypedValue::Bool(Bool());
            case TypeCode::BYTE: return TypedValue::Byte(Take(1)[0]);
            case TypeCode::SHORT: return TypedValue::Short(Scalar<int16_t>());
            case TypeCode::INT: return TypedValue::Int(Scalar<int32_t>());
            case TypeCode::LONG: return TypedValue::Long(Scalar<int64_t>());
            case TypeCode::FLOAT: return TypedValue::Float(Scalar<float>());
            case TypeCode::DOUBLE: return TypedValue::Double(Scalar<double>());
            case TypeCode::UTF_STRING: return TypedValue::UtfString(String());
            case TypeCode::TEXT: return TypedValue::Text(String());
            case TypeCode::BOOL_ARRAY: {
                const uint32_t n = Count(1, true);
                std::vector<bool> v(n);
                for (uint32_t i = 0; i < n; ++i) v[i] = Bool();
                return TypedValue::BoolArray(std::move(v));
            }
            case TypeCode::BYTE_ARRAY: {
                // The bytes do not count as elements; Take bounds them by what is left of the
                // input.
                auto b = Take(Length());
                return TypedValue::ByteArray({b.begin(), b.end()});
            }
            case TypeCode::SHORT_ARRAY: return TypedValue::ShortArray(List<int16_t>());
            case TypeCode::INT_ARRAY: return TypedValue::IntArray(List<int32_t>());
            case TypeCode::LONG_ARRAY: return TypedValue::LongArray(List<int64_t>());
            case TypeCode::FLOAT_ARRAY: return TypedValue::FloatArray(List<float>());
            case TypeCode::DOUBLE_ARRAY: return TypedValue::DoubleArray(List<double>());
            case TypeCode::UTF_STRING_ARRAY: {
                // Each string needs at least its 4-byte length. With 100 bytes left, a count of
                // 1000 would need 4000 and is refused before reserve allocates for it.
                const uint32_t n = Count(4, true);
                std::vector<std::string> v;
                v.reserve(n);
                for (uint32_t i = 0; i < n; ++i) v.push_back(String());
                return TypedValue::UtfStringArray(std::move(v));
            }
            case TypeCode::ARRAY: {
                Nest(depth, at);
                // Passes false because each item counts itself in Value; adding them here as well
                // would charge them twice.
                const uint32_t n = Count(1, false);
                auto arr = TypedArray::Create();
                for (uint32_t i = 0; i < n; ++i) arr->Add(Value(depth + 1));
                return TypedValue::Array(std::move(arr));
            }
            case TypeCode::OBJECT: {
                Nest(depth, at);
                return TypedValue::Object(Entries(depth));
            }
            case TypeCode::CLASS: {
                auto b = Take(Length());
                return TypedValue::Class(ClassPayload{{b.begin(), b.end()}});
            }
        }
        // Reached only for a code without a case above, since each case returns or throws.
        pos_ = at;
        Fail("unknown type code " + std::to_string(code));
    }

    // To be called after the top value: bytes left over make the input invalid.
    void End() {
        if (pos_ != in_.size()) Fail(std::to_string(in_.size() - pos_) + " bytes after the value");
    }

    // Reports the current position, so callers that want to name an earlier offset set pos_ back
    // first.
    [[noreturn]] void Fail(const std::string& what) const {
        throw corelib::InvalidDataException("typed data: " + what + " at offset " + std::to_string(pos_));
    }

private:
    std::shared_ptr<TypedObject> Entries(uint32_t depth) {
        // An entry needs at least a 4-byte key length and a type code.
        const uint32_t n = Count(5, false);
        auto obj = TypedObject::Create();
        for (uint32_t i = 0; i < n; ++i) {
            const size_t at = pos_;
            std::string key = String();
            // A repeated key is an error; neither the first nor the last value wins silently. The
            // position goes back to the start of the second key for the message.
            if (obj->Contains(key)) {
                pos_ = at;
                Fail("duplicate key \"" + key + "\"");
            }
            obj->Put(key, Value(depth + 1));
        }
        return obj;
    }

    // Called before the container's count is read. With maxDepth 1 the top object passes at depth
    // 0 and a container inside it fails at depth 1.
    void Nest(uint32_t depth, size_t at) {
        if (depth >= limits_.maxDepth) {
            pos_ = at;
            Fail("nesting deeper than " + std::to_string(limits_.maxDepth));
        }
    }

    void CountElements(uint64_t n) {
        elements_ += n;
        if (elements_ > limits_.maxElements) Fail("more than " + std::to_string(limits_.maxElements) + " elements");
    }

    std::span<const uint8_t> Take(size_t n) {
        // pos_ never passes the end, so the subtraction cannot wrap, whereas pos_ + n could for a
        // huge n. The result is a view into the input, not a copy.
        if (n > in_.size() - pos_)
            Fail("truncated: " + std::to_string(n) + " bytes needed, " + std::to_string(in_.size() - pos_) +
                 " left");
        auto s = in_.subspan(pos_, n);
        pos_ += n;
        return s;
    }

    uint32_t Length() {
        auto b = Take(4);
        // The widening comes before the shifts, because a byte promoted to int could reach the
        // sign bit when shifted by 24. The bytes 00 00 01 02 give 258.
        return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    }

    // An element count whose elements take at least `minSize` bytes each: a count that the
    // bytes left or the element limit cannot hold is refused before anything is allocated.
    // Elements of the scalar arrays count here; values count themselves when they are read.
    uint32_t Count(size_t minSize, bool scalarElements) {
        const size_t at = pos_;
        const uint32_t n = Length();
        // Multiplied in 64 bits: a count of 0x40000000 with 4-byte elements would wrap to 0 in 32
        // bits and pass.
        if (uint64_t{n} * minSize > in_.size() - pos_) {
            pos_ = at;
            Fail("truncated: count " + std::to_string(n) + " exceeds the bytes left");
        }
        if (elements_ + n > limits_.maxElements) {
            pos_ = at;
            Fail("more than " + std::to_string(limits_.maxElements) + " elements");
        }
        if (scalarElements) elements_ += n;
        return n;
    }

    bool Bool() {
        const uint8_t b = Take(1)[0];
        // Only 0 and 1 are accepted. The step back makes the error name the bad byte instead of
        // the one after it.
        if (b > 1) {
            --pos_;
            Fail("bad boolean byte " + std::to_string(b));
        }
        return b == 1;
    }

    template <class T>
    T Scalar() {
        using U = std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
        auto b = Take(sizeof(T));
        U u = 0;
        // Each round shifts the earlier bytes up and adds the next below: FF FE becomes 0xFFFE,
        // which as a signed 16-bit value is -2. This is the inverse of PutScalar.
        for (size_t i = 0; i < sizeof(T); ++i) u = static_cast<U>((u << 8) | b[i]);
        return std::bit_cast<T>(u);
    }

    template <class T>
    std::vector<T> List() {
        // Once Count has passed, the bytes for all n elements are there, so the vector can be
        // sized at once and the reads below do not run short.
        const uint32_t n = Count(sizeof(T), true);
        std::vector<T> v(n);
        for (uint32_t i = 0; i < n; ++i) v[i] = Scalar<T>();
        return v;
    }

    // The length alone ends the string, so zero bytes inside it are kept.
    std::string String() {
        auto b = Take(Length());
        return std::string(reinterpret_cast<const char*>(b.data()), b.size());
    }

    std::span<const uint8_t> in_;
    const DecodeLimits& limits_;
    size_t pos_ = 0;
    uint64_t elements_ = 0;
};

}  // namespace

// Appends to out and keeps what it already holds. If encoding throws, the bytes written so far
// stay in out.
void EncodeValue(const TypedValue& v, std::vector<uint8_t>& out, uint32_t maxDepth) { Encode(v, out, 0, maxDepth); }

std::vector<uint8_t> EncodeObject(const TypedObject& obj, uint32_t maxDepth) {
    std::vector<uint8_t> out;
    // Written here because EncodeEntries leaves the code to its caller; the result reads back
    // through DecodeObject.
    out.push_back(static_cast<uint8_t>(TypeCode::OBJECT));
    EncodeEntries(obj, out, 0, maxDepth);
    return out;
}

TypedValue DecodeValue(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
    Reader r(bytes, limits);
    TypedValue v = r.Value(0);
    r.End();
    return v;
}

std::shared_ptr<TypedObject> DecodeObject(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
    // Tested up front so that another type is named in the error before anything is decoded. Empty
    // input skips the test and fails as truncated in DecodeValue.
    if (!bytes.empty() && bytes[0] != static_cast<uint8_t>(TypeCode::OBJECT))
        throw corelib::InvalidDataException("typed data: top value is " +
                                            std::string(TypeCodeName(static_cast<TypeCode>(bytes[0]))) +
                                            ", not OBJECT at offset 0");
    TypedValue v = DecodeValue(bytes, limits);
    // The first byte was OBJECT, so a value that decoded without an exception holds an object here
    // and the dereference is valid.
    return *v.If<std::shared_ptr<TypedObject>>();
}

}  // namespace netclient
