/*
 * Backs the Lua module CS: time stamps, bit tests, Base64, hashing, encryption, compression, enum
 * conversion, and null tests and destruction of engine objects. The byte functions share one path:
 * ReadSource turns argument 1 into a ByteArray, the Encryption routines work on its bytes, and the
 * result goes back to Lua as a native array or as decoded text. Argument counts are read from
 * lua_gettop before anything is pushed, since a push would change how the call is understood.
 * Several functions answer unusable input with nil, while malformed Base64 throws.
 */
#include "lua_host/LuaUtil.h"

#include <cmath>
#include <limits>

#include "lua_host/LuaNativeObjects.h"
#include "platform/corelib/Clock.h"
#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Text.h"
#include "platform/engine/Component.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/TextAsset.h"
#include "platform/engine/web/DownloadHandler.h"
#include "platform/engine/web/WebRequest.h"
#include "platform/lua/EnumValue.h"
#include "platform/lua/Guard.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/Stack.h"
#include "util/Encryption.h"
#include "util/MD5.h"
#include "util/TypeUtil.h"

namespace vask {

namespace {

using luart::ByteArray;
using util::Bytes;
using util::Encryption;

// ---- dates ------------------------------------------------------------------------------------

int DaysInMonth(int year, int month) {
    // `month` must be 1 to 12, since it indexes the table directly. Centuries are leap years only
    // when divisible by 400: February has 28 days in 1900 and 29 in 2000.
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// A forward cursor over a text it does not own, so the text must outlive the reader. Eat, Number
// and Word leave the position alone when they fail, which lets the parser try one alternative
// after another.
class DateReader {
public:
    explicit DateReader(std::string_view s) : s_(s) {}
    bool End() const { return i_ >= s_.size(); }
    bool Eat(char c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool Blanks() {
        size_t start = i_;
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
        return i_ > start;
    }
    // 1..maxDigits decimal digits.
    bool Number(int maxDigits, int& out, int* digits = nullptr) {
        // No sign is accepted, and digits beyond `maxDigits` stay unread for the next step to
        // reject. The largest width used here is 7, so the value fits an int.
        int n = 0;
        long v = 0;
        while (i_ < s_.size() && n < maxDigits && s_[i_] >= '0' && s_[i_] <= '9') {
            v = v * 10 + (s_[i_++] - '0');
            ++n;
        }
        if (digits) *digits = n;
        out = static_cast<int>(v);
        return n > 0;
    }
    // `w` must be in upper case, because only the text's letters are raised before comparing: "pm"
    // matches "PM".
    bool Word(std::string_view w) {
        if (s_.size() - i_ < w.size()) return false;
        for (size_t k = 0; k < w.size(); ++k) {
            char c = s_[i_ + k];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (c != w[k]) return false;
        }
        i_ += w.size();
        return true;
    }
    size_t Pos() const { return i_; }
    void Seek(size_t p) { i_ = p; }

private:
    std::string_view s_;
    size_t i_ = 0;
};

// Wall-clock ticks of a date text: "yyyy-MM-dd", "yyyy/MM/dd" or "MM/dd/yyyy", optionally
// followed (after blanks or "T") by "HH:mm[:ss[.fffffff]]" and "AM"/"PM".
std::optional<int64_t> ParseWallTicks(std::string_view text) {
    text = corelib::TrimView(text);
    DateReader r(text);
    corelib::CivilTime t;
    int a = 0, b = 0, c = 0, da = 0;
    if (!r.Number(4, a, &da)) return std::nullopt;
    // The digit count, not the value, selects the layout: four digits mean the year comes first,
    // anything shorter is taken as a month. "2024-1-5" passes, since month and day may have one
    // digit.
    if (da == 4) {
        char sep = r.Eat('-') ? '-' : (r.Eat('/') ? '/' : 0);
        // The second separator must equal the first, so "2024-01/05" is refused.
        if (!sep || !r.Number(2, b) || !r.Eat(sep) || !r.Number(2, c)) return std::nullopt;
        t.year = a, t.month = b, t.day = c;
    } else {
        int dy = 0;
        if (!r.Eat('/') || !r.Number(2, b) || !r.Eat('/') || !r.Number(4, c, &dy) || dy != 4) return std::nullopt;
        t.month = a, t.day = b, t.year = c;
    }
    // The month range is tested before DaysInMonth runs, which keeps its table index in bounds.
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month))
        return std::nullopt;
    int64_t fraction = 0;  // ticks
    bool blanks = r.Blanks();
    if (!r.End()) {
        // Either blanks or a "T" must part date and time. After blanks a "T" is not accepted.
        if (!blanks && !r.Eat('T')) return std::nullopt;
        if (!r.Number(2, t.hour) || !r.Eat(':') || !r.Number(2, t.minute)) return std::nullopt;
        if (r.Eat(':')) {
            if (!r.Number(2, t.second)) return std::nullopt;
            if (r.Eat('.')) {
                int digits = 0, f = 0;
                if (!r.Number(7, f, &digits)) return std::nullopt;
                fraction = f;
                // Scales the digits read to seven places, one tick being 100 ns: ".5" gives 5 with
                // one digit, then six multiplications make 5000000 ticks, half a second. An eighth
                // digit stays unread and fails the End test below.
                for (int k = digits; k < 7; ++k) fraction *= 10;
            }
        }
        r.Blanks();
        size_t p = r.Pos();
        bool pm = r.Word("PM");
        bool am = !pm && r.Word("AM");
        if (am || pm) {
            if (t.hour < 1 || t.hour > 12) return std::nullopt;
            // Noon and midnight are the special cases: 12 % 12 is 0, so "12 AM" becomes hour 0 and
            // "12 PM" hour 12, while "3 PM" becomes 15.
            t.hour = t.hour % 12 + (pm ? 12 : 0);
        } else {
            r.Seek(p);
        }
        r.Blanks();
        // Leftover text rejects the whole date, as do hour 24 and second 60.
        if (!r.End() || t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
    }
    return corelib::kUnixEpochTicks + corelib::UnixMillisecondsFromCivil(t) * corelib::kTicksPerMillisecond + fraction;
}

// Both values must count from the same base, since the kind stored in `origin` is not consulted.
// Wall-clock ticks are therefore paired with DT_O_LOCAL.
double SecondsSince(int64_t ticks, const corelib::DateTimeValue& origin) {
    return static_cast<double>(ticks - origin.ticks) / static_cast<double>(corelib::kTicksPerSecond);
}

// ---- byte sources -----------------------------------------------------------------------------

bool IsTrue(lua_State* L, int pos) { return lua_type(L, pos) == LUA_TBOOLEAN && lua_toboolean(L, pos) != 0; }

std::shared_ptr<ByteArray> NewArray(Bytes bytes) { return std::make_shared<ByteArray>(std::move(bytes)); }

Bytes BytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Argument 1 as bytes: a Lua string (Base64 when argument `flagPos` is true), a native byte
// array (itself), a native string (Base64 likewise), a text asset, a web request's data or a
// stream (at most argument `flagPos` bytes). Null for anything else.
std::shared_ptr<ByteArray> ReadSource(lua_State* L, int flagPos) {
    // `flagPos` differs per caller: 2 for the encryption functions, 3 for compression, where
    // argument 2 is the stride.
    const int n = lua_gettop(L);
    switch (lua_type(L, 1)) {
        case LUA_TSTRING: {
            size_t len = 0;
            const char* s = lua_tolstring(L, 1, &len);
            // The explicit length keeps zero bytes inside a Lua string.
            std::string_view text(s, len);
            return NewArray(n >= flagPos && IsTrue(L, flagPos) ? LuaUtil::FromBase64(text) : BytesOf(text));
        }
        case LUA_TUSERDATA: break;
        default: return nullptr;
    }
    std::shared_ptr<corelib::Object> obj = luart::ToSharedObject(L, 1);
    if (!obj) return nullptr;
    // No copy is made here, so a caller that changes the bytes changes the array Lua already
    // holds. The other sources end up in a new array.
    if (auto arr = std::dynamic_pointer_cast<ByteArray>(obj)) return arr;
    if (auto* s = dynamic_cast<luart::NativeString*>(obj.get())) {
        return NewArray(n >= flagPos && IsTrue(L, flagPos) ? LuaUtil::FromBase64(s->Value()) : BytesOf(s->Value()));
    }
    if (auto* asset = dynamic_cast<torvex::TextAsset*>(obj.get())) return NewArray(asset->bytes());
    if (auto* request = dynamic_cast<torvex::WebRequest*>(obj.get())) {
        torvex::DownloadHandler* handler = request->downloadHandler();
        return handler ? NewArray(handler->data()) : nullptr;
    }
    if (auto* stream = dynamic_cast<ByteStream*>(obj.get())) {
        // For a stream the flag position holds a byte limit instead of a boolean; without it, -1
        // reads to the end. GetLuaByte also disposes the stream, so a script cannot go on reading
        // from it.
        auto bytes = LuaUtil::GetLuaByte(*stream, n >= flagPos ? LuaUtil::CheckInt32(L, flagPos) : -1);
        return bytes ? NewArray(std::move(*bytes)) : nullptr;
    }
    return nullptr;
}

// Shares ownership with the Lua side rather than copying, and pushes the object under the
// NativeArray type.
void PushArray(lua_State* L, const std::shared_ptr<ByteArray>& arr) {
    luart::PushObject(L, std::static_pointer_cast<corelib::Object>(arr), typeid(luart::NativeArray));
}

void PushOptionalBytes(lua_State* L, std::optional<Bytes> bytes) {
    if (bytes) LuaUtil::PushBytes(L, std::move(*bytes));
    else lua_pushnil(L);
}

// ---- enumerations -----------------------------------------------------------------------------

// The runtime's enumeration object of `type`: the value of its Lua enum class when one is
// registered, else a plain enumeration object.
void PushEnumOf(lua_State* L, const corelib::Type& type, int64_t value) {
    luart::StateContext& ctx = luart::StateContext::Require(L);
    // The full name is tried first, so a registered enum with that name wins over one that matches
    // just the short name.
    for (const std::string* name : {&type.FullName(), &type.Name()}) {
        const luart::ClassInfo* cls = ctx.FindClassByName(*name);
        if (!cls || !cls->isEnum) continue;
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls->classRef);
        lua_getfield(L, -1, "IntToEnum");
        // Takes the class table out from under the function, leaving the stack as lua_call expects
        // it: function, then argument.
        lua_remove(L, -2);
        // The value travels as a lua_Number; if that is a double, integers beyond 2^53 may lose
        // their low digits.
        lua_pushnumber(L, static_cast<lua_Number>(value));
        lua_call(L, 1, 1);
        return;
    }
    luart::PushObject(L, std::make_shared<EnumObject>(type, value));
}


// Unsigned 64-bit values keep their bit pattern instead of being range checked: 2^64 - 1 becomes
// -1.
int64_t IntegerOf(const corelib::Value& v) {
    if (v.Kind() == corelib::ValueKind::Enum) return v.AsEnum().value;
    if (const auto* u = v.TryGet<uint64_t>()) return static_cast<int64_t>(*u);
    return v.ToInt64();
}

// ---- the Lua functions ------------------------------------------------------------------------

int Timestamp(lua_State* L) {
    if (lua_gettop(L) == 0) {
        lua_pushnumber(L, static_cast<double>(corelib::Clock::Current().UnixMilliseconds()) / 1000.0);
        return 1;
    }
    if (auto text = LuaUtil::AsString(L, 1)) {
        auto ticks = ParseWallTicks(*text);
        if (ticks) lua_pushnumber(L, SecondsSince(*ticks, LuaUtil::DT_O_LOCAL()));
        else lua_pushnil(L);
        return 1;
    }
    if (auto* date = luart::ToObjectAs<DateTimeObject>(L, 1)) {
        lua_pushnumber(L, SecondsSince(date->Value().ticks, LuaUtil::DT_O_LOCAL()));
        return 1;
    }
    lua_pushnil(L);
    return 1;
}

int GetBit(lua_State* L) {
    if (lua_gettop(L) != 2) {
        lua_pushboolean(L, 0);
        return 1;
    }
    int32_t value = LuaUtil::CheckInt32(L, 1);
    int32_t bit = LuaUtil::CheckInt32(L, 2);
    // The shift count is masked to 0..31, so bit 33 reads bit 1 and bit -1 reads bit 31. The
    // unsigned cast makes the sign bit an ordinary bit 31.
    bool set = value != 0 && ((static_cast<uint32_t>(value) >> (static_cast<uint32_t>(bit) & 31u)) & 1u) != 0;
    lua_pushboolean(L, set ? 1 : 0);
    return 1;
}

// With `true` as argument 2 the table holds the byte values from index 1. Otherwise it is a sparse
// set of the one bits. A wrong argument count or an empty text returns no value at all, not even
// nil.
int Base64ToTable(lua_State* L) {
    const int n = lua_gettop(L);
    if (n != 1 && n != 2) return 0;
    std::optional<std::string> text = luart::CheckString(L, 1);
    bool asBytes = n == 2 && luart::CheckBoolean(L, 2);
    if (!text || text->empty()) return 0;
    Bytes bytes = LuaUtil::FromBase64(*text);
    if (asBytes) {
        lua_createtable(L, static_cast<int>(bytes.size()), 0);
        for (size_t i = 0; i < bytes.size(); ++i) {
            lua_pushnumber(L, bytes[i]);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        return 1;
    }
    lua_newtable(L);
    for (size_t i = 0; i < bytes.size(); ++i) {
        for (int p = 7; p >= 0; --p) {
            if (((bytes[i] >> p) & 1) == 0) continue;
            lua_pushboolean(L, 1);
            // Bits are numbered from 1, highest bit of each byte first. If the second byte (i = 1)
            // is 0x81, p = 7 sets key 9 and p = 0 sets key 16. Zero bits get no key, so the
            // table's length operator does not tell the bit count.
            lua_rawseti(L, -2, static_cast<int>(8 * i + 8 - p));
        }
    }
    return 1;
}

int MD5(lua_State* L) {
    std::optional<std::string> text;
    // A number is not converted to text here: AsString accepts Lua strings and native strings, and
    // other values end in nil.
    if (lua_gettop(L) == 1) text = LuaUtil::AsString(L, 1);
    if (text) luart::Push(L, util::MD5::GetMd5String(*text));
    else lua_pushnil(L);
    return 1;
}

// Encrypt and Decrypt differ just in the routine chosen at compile time. Both work in place and
// push the same array they were given, so passing a native byte array changes the caller's object;
// a Lua string is copied first and stays as it was.
template <bool Encrypt>
int Scramble(lua_State* L) {
    std::shared_ptr<ByteArray> arr = LuaUtil::EncryptionRead(L);
    if (!arr) {
        lua_pushnil(L);
        return 1;
    }
    if constexpr (Encrypt) Encryption::Encrypt(std::span<uint8_t>(arr->Bytes()));
    else Encryption::Decrypt(std::span<uint8_t>(arr->Bytes()));
    PushArray(L, arr);
    return 1;
}

int DecryptText(lua_State* L) {
    std::shared_ptr<ByteArray> arr = LuaUtil::EncryptionRead(L);
    // Unusable or empty input gives "" here, where UnCompressText gives nil.
    if (!arr || arr->Bytes().empty()) {
        lua_pushliteral(L, "");
        return 1;
    }
    // DecryptStr receives a writable view, which for a native byte array is the caller's own
    // storage.
    luart::Push(L, LuaUtil::DecodeUtf8(Encryption::DecryptStr(std::span<uint8_t>(arr->Bytes()))));
    return 1;
}

int CompressFn(lua_State* L) {
    PushOptionalBytes(L, LuaUtil::Compress(L, true));
    return 1;
}

int UnCompress(lua_State* L) {
    PushOptionalBytes(L, LuaUtil::Compress(L, false));
    return 1;
}

int UnCompressText(lua_State* L) {
    std::optional<Bytes> bytes = LuaUtil::Compress(L, false);
    if (!bytes || bytes->empty()) lua_pushnil(L);
    else luart::Push(L, LuaUtil::DecodeUtf8(*bytes));
    return 1;
}

// Both enum representations are accepted: the EnumValue of the Lua binding and the EnumObject that
// PushEnumOf creates when no Lua enum class is registered. Other values, or an argument count
// other than one, give nil.
int E2I(lua_State* L) {
    if (lua_gettop(L) == 1) {
        if (auto* e = luart::ToObjectAs<luart::EnumValue>(L, 1)) {
            lua_pushnumber(L, e->Value());
            return 1;
        }
        if (auto* e = luart::ToObjectAs<EnumObject>(L, 1)) {
            lua_pushnumber(L, e->ToValue().ToInt32());
            return 1;
        }
    }
    lua_pushnil(L);
    return 1;
}

int ToEnum(lua_State* L) {
    if (lua_gettop(L) != 2) {
        lua_pushnil(L);
        return 1;
    }
    const corelib::Type* type = nullptr;
    // Argument 2 names the type or is a type object. Nil passes the string check as well and is
    // then looked up as an empty name.
    if (LuaUtil::PassesStringCheck(L, 2)) {
        type = util::TypeUtil::GetType(luart::CheckString(L, 2).value_or(""), true);
    } else {
        auto* t = luart::ToObjectAs<TypeObject>(L, 2);
        if (!t) luart::ThrowTypeError(L, 2, "Type");
        type = &t->Type();
    }
    if (!type || !type->IsEnum()) {
        lua_pushnil(L);
        return 1;
    }
    corelib::Value value;
    switch (lua_type(L, 1)) {
        case LUA_TUSERDATA: {
            std::shared_ptr<corelib::Object> obj = luart::ToSharedObject(L, 1);
            if (auto* box = dynamic_cast<luart::BoxedNumber*>(obj.get());
                box && (box->Kind() == luart::NumberKind::Int64 || box->Kind() == luart::NumberKind::UInt64)) {
                // Boxed 64-bit numbers keep their signedness, so a large unsigned value is not
                // turned negative before the EnumIsDefined test.
                value = box->IsUnsigned64() ? corelib::Value(box->ToUInt64()) : corelib::Value(box->ToInt64());
            } else if (auto* e = dynamic_cast<luart::EnumValue*>(obj.get())) {
                value = corelib::Value(e->Value());
            } else if (auto* eo = dynamic_cast<EnumObject*>(obj.get())) {
                value = eo->ToValue();
            } else {
                value = corelib::Value::FromObject(std::move(obj));
            }
            break;
        }
        case LUA_TSTRING: {
            size_t len = 0;
            const char* s = lua_tolstring(L, 1, &len);
            // A name goes through EnumParse and returns directly, without the EnumIsDefined test
            // that numbers and objects must pass below.
            PushEnumOf(L, *type, IntegerOf(type->EnumParse(std::string_view(s, len))));
            return 1;
        }
        // The fraction is cut off before the lookup, so 2.9 is looked up as 2.
        case LUA_TNUMBER: value = corelib::Value(LuaUtil::ToInt32(lua_tonumber(L, 1))); break;
        default: lua_pushnil(L); return 1;
    }
    if (!type->EnumIsDefined(value)) {
        lua_pushnil(L);
        return 1;
    }
    PushEnumOf(L, *type, IntegerOf(value));
    return 1;
}

void DestroyEngineObject(torvex::Object* obj) {
    if (!obj) return;
    // Passing a component destroys the whole scene object that carries it, not the component
    // alone.
    if (auto* c = dynamic_cast<torvex::Component*>(obj)) torvex::Destroy(c->sceneObject());
    else torvex::Destroy(obj);
}

int DesGo(lua_State* L) {
    const int n = lua_gettop(L);
    if (n == 0) luart::ThrowArgError(L, "CS.DesGo");
    if (n == 1) {
        DestroyEngineObject(luart::CheckObject<torvex::Object>(L, 1));
        return 0;
    }
    // With several arguments each one is fetched by ToObjectAs, and those that yield null are
    // skipped so the rest are still destroyed.
    for (int i = 1; i <= n; ++i) DestroyEngineObject(luart::ToObjectAs<torvex::Object>(L, i));
    return 0;
}

int IsGo(lua_State* L) {
    bool isGo = false;
    if (lua_gettop(L) == 1 && lua_type(L, 1) == LUA_TUSERDATA) {
        if (luart::StateContext* ctx = luart::StateContext::Of(L))
            isGo = dynamic_cast<torvex::SceneObject*>(ctx->Translator().GetRaw(L, 1)) != nullptr;
    }
    lua_pushboolean(L, isGo ? 1 : 0);
    return 1;
}

// Judges a userdata by the object behind it, so a userdata without one counts as null. Plain Lua
// values other than nil count as not null, including false and 0. An argument count other than one
// gives false.
int NotNull(lua_State* L) {
    bool notNull = false;
    if (lua_gettop(L) == 1) {
        switch (lua_type(L, 1)) {
            case LUA_TNIL: break;
            case LUA_TUSERDATA: notNull = luart::ToObject(L, 1) != nullptr; break;
            default: notNull = true; break;
        }
    }
    lua_pushboolean(L, notNull ? 1 : 0);
    return 1;
}

constexpr char kBase64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns the character's six-bit value, or -1 for a character outside the alphabet. Padding is
// among those, so FromBase64 must strip it first.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

[[noreturn]] void ThrowBadBase64() {
    throw corelib::FormatException(
        "The input is not a valid Base-64 string as it contains a non-base 64 character, more than two padding "
        "characters, or an illegal character among the padding characters.");
}

}  // namespace

// ---- shared routines --------------------------------------------------------------------------

corelib::DateTimeValue LuaUtil::DT_O_UTC() { return {corelib::kUnixEpochTicks, corelib::DateTimeKind::Utc}; }

// The offset in force at the Unix epoch is read on the first call and kept for the life of the
// process, so a later change of the zone has no effect. At UTC+8 the origin is 08:00 on
// 1970-01-01, and the text "1970-01-02" gives 86400 - 28800 = 57600 seconds.
corelib::DateTimeValue LuaUtil::DT_O_LOCAL() {
    static const corelib::DateTimeValue local = [] {
        int64_t offset = corelib::Clock::Current().LocalOffsetMinutes(0);
        return corelib::DateTimeValue{corelib::kUnixEpochTicks + offset * 60 * corelib::kTicksPerSecond,
                                      corelib::DateTimeKind::Local};
    }();
    return local;
}

// Tells whether a value may stand where a string is expected. This is wider than AsString: nil, a
// missing argument and numbers pass too.
bool LuaUtil::PassesStringCheck(lua_State* L, int pos) {
    switch (lua_type(L, pos)) {
        case LUA_TNIL:
        case LUA_TNONE:
        case LUA_TSTRING:
        case LUA_TNUMBER: return true;
        case LUA_TUSERDATA: return luart::ToObjectAs<luart::NativeString>(L, pos) != nullptr;
        default: return false;
    }
}

std::optional<std::string> LuaUtil::AsString(lua_State* L, int pos) {
    if (lua_type(L, pos) == LUA_TSTRING) {
        size_t len = 0;
        const char* s = lua_tolstring(L, pos, &len);
        return std::string(s, len);
    }
    if (auto* s = luart::ToObjectAs<luart::NativeString>(L, pos)) return s->Value();
    return std::nullopt;
}

// Reads one byte at a time up to `count`, or to the end when `count` is negative. No bytes read,
// including a `count` of 0, gives nullopt rather than an empty buffer.
std::optional<Bytes> LuaUtil::GetLuaByte(ByteStream& stream, int32_t count) {
    // Disposes the stream on every way out, also when ReadByte throws. Exceptions from Dispose are
    // swallowed because one leaving a destructor would end the process.
    struct DisposeAtEnd {
        ByteStream& s;
        ~DisposeAtEnd() {
            try {
                s.Dispose();
            } catch (...) {
            }
        }
    } atEnd{stream};
    if (!stream.CanRead()) {
        torvex::EngineLog::Warning("Stream can not be read");
        return std::nullopt;
    }
    Bytes buffer;
    // The first reservation is capped at 4096 bytes, so a huge `count` does not allocate its full
    // size before data arrives.
    buffer.reserve(count < 0 ? 4096 : std::min<size_t>(static_cast<size_t>(count), 4096));
    while (count < 0 || buffer.size() < static_cast<size_t>(count)) {
        int b = stream.ReadByte();
        if (b < 0) break;
        buffer.push_back(static_cast<uint8_t>(b));
    }
    if (buffer.empty()) return std::nullopt;
    return buffer;
}

std::shared_ptr<ByteArray> LuaUtil::EncryptionRead(lua_State* L) {
    if (lua_gettop(L) == 0) return nullptr;
    return ReadSource(L, 2);
}

// Argument 2 is the stride, 0 when absent, and argument 3 the Base64 flag or a stream's byte
// limit. Native strings take a separate path: for compression the flag decides, but for
// decompression they are decoded as Base64 regardless of it. A Lua string follows the flag in both
// directions.
std::optional<Bytes> LuaUtil::Compress(lua_State* L, bool isCp) {
    const int n = lua_gettop(L);
    if (n == 0 || lua_isnil(L, 1)) return std::nullopt;
    std::shared_ptr<ByteArray> source;
    if (auto* s = luart::ToObjectAs<luart::NativeString>(L, 1)) {
        if (isCp) {
            const int32_t stride = n >= 2 ? CheckInt32(L, 2) : 0;
            if (n >= 3 && IsTrue(L, 3)) return Encryption::Compress(util::ByteSpan(FromBase64(s->Value())), stride, 0);
            return Encryption::Compress(std::string_view(s->Value()), stride, 0);
        }
        source = NewArray(FromBase64(s->Value()));
    } else {
        source = ReadSource(L, 3);
    }
    if (!source) return std::nullopt;
    const int32_t stride = n >= 2 ? CheckInt32(L, 2) : 0;
    if (isCp) return Encryption::Compress(util::ByteSpan(source->Bytes()), stride, 0);
    // Decompress gets a writable view of the source, which for a native byte array is the object
    // Lua holds.
    return Encryption::Decompress(std::span<uint8_t>(source->Bytes()), stride);
}

int32_t LuaUtil::ToInt32(double d) noexcept { return luart::TruncateToInt32(d); }

int32_t LuaUtil::CheckInt32(lua_State* L, int pos) { return luart::CheckInt32(L, pos); }

std::string LuaUtil::ToBase64(util::ByteSpan bytes) {
    std::string out;
    // Four characters per started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kBase64Chars[v >> 18];
        out += kBase64Chars[(v >> 12) & 63];
        out += kBase64Chars[(v >> 6) & 63];
        out += kBase64Chars[v & 63];
    }
    // One or two bytes remain, padded with zero bits and then "=". The single byte 0x4D gives v =
    // 0x4D0000, hence the indices 19 and 16 and the text "TQ==".
    if (size_t rest = bytes.size() - i; rest > 0) {
        uint32_t v = uint32_t{bytes[i]} << 16;
        if (rest == 2) v |= uint32_t{bytes[i + 1]} << 8;
        out += kBase64Chars[v >> 18];
        out += kBase64Chars[(v >> 12) & 63];
        out += rest == 2 ? kBase64Chars[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

Bytes LuaUtil::FromBase64(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean += c;
    // Whitespace is already gone, so line-wrapped text is accepted, but the padding must be
    // present.
    if (clean.size() % 4 != 0) ThrowBadBase64();
    // At most two "=" are stripped. A third, or one inside the text, reaches Base64Value and is
    // refused.
    size_t pad = 0;
    while (pad < 2 && pad < clean.size() && clean[clean.size() - 1 - pad] == '=') ++pad;
    Bytes out;
    out.reserve(clean.size() / 4 * 3);
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = 0; i < clean.size() - pad; ++i) {
        int v = Base64Value(clean[i]);
        if (v < 0) ThrowBadBase64();
        // Collects six bits per character and emits a byte once eight are there. For "TQ==", 19
        // then 16 make 19 * 64 + 16 = 1232 with 12 bits; shifting by 4 gives 77 (0x4D).
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(acc >> bits));
            // Keeps just the bits not yet emitted, so the accumulator stays small however long the
            // text is. Bits left over after the last character are dropped.
            acc &= (1u << bits) - 1;
        }
    }
    return out;
}

// Goes through UTF-16 and back instead of copying, so the text Lua receives has been through both
// conversions.
std::string LuaUtil::DecodeUtf8(std::string_view bytes) { return corelib::ToUtf8(corelib::ToUtf16(bytes)); }

std::string LuaUtil::DecodeUtf8(util::ByteSpan bytes) {
    return DecodeUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void LuaUtil::PushBytes(lua_State* L, Bytes bytes) { PushArray(L, NewArray(std::move(bytes))); }

// The functions registered between BeginModule and EndModule belong to CS. The Lua names are what
// scripts depend on and may differ from the C++ names, as with Scramble and CompressFn.
void LuaUtil::Register(luart::LuaState& state) {
    using luart::Protect;
    state.BeginModule("CS");
    state.RegFunction("Timestamp", Protect<Timestamp>);
    state.RegFunction("GetBit", Protect<GetBit>);
    state.RegFunction("Base64ToTable", Protect<Base64ToTable>);
    state.RegFunction("MD5", Protect<MD5>);
    state.RegFunction("Encrypt", Protect<Scramble<true>>);
    state.RegFunction("Decrypt", Protect<Scramble<false>>);
    state.RegFunction("DecryptText", Protect<DecryptText>);
    state.RegFunction("Compress", Protect<CompressFn>);
    state.RegFunction("UnCompress", Protect<UnCompress>);
    state.RegFunction("UnCompressText", Protect<UnCompressText>);
    state.RegFunction("E2I", Protect<E2I>);
    state.RegFunction("ToEnum", Protect<ToEnum>);
    state.RegFunction("DesGo", Protect<DesGo>);
    state.RegFunction("IsGo", Protect<IsGo>);
    state.RegFunction("NotNull", Protect<NotNull>);
    state.EndModule();
}

}  // namespace vask
