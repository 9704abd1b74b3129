/*
 * Implements the script-facing text functions: a binding reads its arguments from the Lua stack,
 * converts text or bytes and pushes one result. A call enters through the wrapper chosen in
 * Register; Warned turns a failure into a logged warning with no result. Text arrives either
 * through TextArg, an owned copy with ill-formed UTF-8 repaired, or through TextView, an
 * unrepaired view into memory that Lua keeps alive. SequenceAt is the shared decoder beneath the
 * validity test, the byte count and the Chinese-only test. Nothing is remembered between calls.
 */
#include "lua_host/LuaStr.h"

#include <cstring>
#include <exception>

#include "lua_host/LuaNativeObjects.h"
#include "lua_host/LuaUtil.h"
#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Text.h"
#include "platform/engine/assets/Font.h"
#include "platform/lua/Convert.h"
#include "platform/lua/Guard.h"
#include "platform/lua/Log.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/Stack.h"
#include "util/DefaultCharSet.h"
#include "util/StringUtil.h"
#include "util/SystemExtend.h"

#include <cxxabi.h>

namespace vask {

namespace {

using util::Bytes;

// ---- UTF-8 walking ------------------------------------------------------------------------------

// Length of the well-formed sequence at p (0 when ill-formed) and its UTF-16 unit count.
inline int SequenceAt(const unsigned char* p, const unsigned char* end, int& units) {
    // The caller guarantees p < end, so the lead byte is read unchecked, while continuation bytes
    // are compared with end before they are read.
    const unsigned char c = *p;
    units = 1;
    if (c < 0x80) return 1;
    auto cont = [&](int i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    // Stray continuation bytes 80..BF and the leads C0 and C1, which could only start overlong
    // forms, match no range here and reach the final return 0.
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (p + 1 >= end) return 0;
        const unsigned char c1 = p[1];
        // E0 followed by less than A0 would be an overlong form of a character below U+0800, and
        // ED followed by more than 9F would encode a surrogate; UTF-8 allows neither.
        if (c == 0xE0 && c1 < 0xA0) return 0;
        if (c == 0xED && c1 > 0x9F) return 0;
        return cont(1) && cont(2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (p + 1 >= end) return 0;
        const unsigned char c1 = p[1];
        // F0 needs a second byte of at least 90, or the value would fit in three bytes; F4
        // followed by more than 8F would pass U+10FFFF.
        if (c == 0xF0 && c1 < 0x90) return 0;
        if (c == 0xF4 && c1 > 0x8F) return 0;
        // Characters above U+FFFF take a surrogate pair in UTF-16. This is set before the
        // continuation bytes are checked, so units means something only when the returned length
        // is not 0.
        units = 2;
        return cont(1) && cont(2) && cont(3) ? 4 : 0;
    }
    return 0;
}

// Tests eight bytes at once: a byte is ASCII when its top bit is clear, and the mask picks that
// bit from each byte, whatever the byte order. The copy permits any alignment, but the caller must
// ensure that eight bytes are readable.
inline bool AsciiWord(const unsigned char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return (w & 0x8080808080808080ull) == 0;
}

// Runs of ASCII are stepped over eight bytes at a time and the rest sequence by sequence, stopping
// at the first ill-formed one. Empty text is valid.
bool IsValidUtf8(std::string_view s) {
    auto* p = reinterpret_cast<const unsigned char*>(s.data());
    auto* end = p + s.size();
    while (p < end) {
        if (end - p >= 8 && AsciiWord(p)) {
            p += 8;
            continue;
        }
        int units = 0;
        int len = SequenceAt(p, end, units);
        if (len == 0) return false;
        p += len;
    }
    return true;
}

// The text as a native string: ill-formed UTF-8 becomes U+FFFD.
std::string Native(std::string s) { return IsValidUtf8(s) ? std::move(s) : LuaUtil::DecodeUtf8(std::string_view(s)); }

// ---- failure conventions ----------------------------------------------------------------------

// Runs the body; any exception is logged as a warning and the function returns no result.
template <class F>
[[gnu::noinline]] int RunWarned(lua_State* L, F& body) {
    // The height is taken before the body runs, so a failure can drop whatever the body had pushed
    // and leave the stack as high as it was on entry.
    const int top = lua_gettop(L);
    try {
        return body(L);
    } catch (abi::__forced_unwind&) {
        // Thread cancellation unwinds with this type and must be passed on; swallowing it in a
        // handler would abort the process.
        throw;
    } catch (const std::exception& e) {
        lua_settop(L, top);
        luart::LogWarning(e.what());
        return 0;
    } catch (...) {
        if (!std::current_exception()) throw;  // a Lua error of the VM unwinds on to Lua
        lua_settop(L, top);
        luart::LogWarning("unknown native exception");
        return 0;
    }
}

// The body is a template argument, so each instantiation is a separate function with the plain
// lua_CFunction signature and needs no upvalue to know what to run.
template <int (*Body)(lua_State*)>
int Warned(lua_State* L) {
    auto body = [](lua_State* s) { return Body(s); };
    return RunWarned(L, body);
}

// ---- helpers ----------------------------------------------------------------------------------

std::optional<std::string> TextArg(lua_State* L, int pos) {
    // An absent string stays nullopt and is not turned into empty text, so callers can still
    // answer the two cases differently.
    std::optional<std::string> s = luart::CheckString(L, pos);
    if (s) *s = Native(std::move(*s));
    return s;
}

// As CheckString without a copy; the view lives while the value stays on the stack.
std::optional<std::string_view> TextView(lua_State* L, int pos) {
    // The type is tested first because lua_tolstring would also accept a number and convert it in
    // place. Unlike TextArg, this path does not repair ill-formed text.
    if (lua_type(L, pos) == LUA_TSTRING) {
        size_t len = 0;
        const char* s = lua_tolstring(L, pos, &len);
        return std::string_view(s, len);
    }
    if (auto* ns = luart::ToObjectAs<luart::NativeString>(L, pos)) return std::string_view(ns->Value());
    std::optional<std::string> copy = luart::CheckString(L, pos);  // numbers, nil, or a type error
    if (!copy) return std::nullopt;
    // Lua takes its own copy of the converted text, which replaces the argument, so the view
    // outlives the local string. The second pass then ends in the first branch. pos must be an
    // absolute index, as the push would shift a negative one.
    lua_pushlstring(L, copy->data(), copy->size());
    lua_replace(L, pos);
    return TextView(L, pos);
}

void PushEncoding(lua_State* L, const TextEncoding& e) { luart::PushObject(L, e.Shared()); }

// The units are joined before encoding, so a surrogate pair spread over two elements becomes one
// 4-byte character. A single item that is not a char16_t makes the whole result empty.
Bytes CharArrayBytes(const corelib::ValueArray& array) {
    std::u16string units;
    for (const corelib::Value& v : array.items) {
        const char16_t* c = v.TryGet<char16_t>();
        if (!c) return {};
        units += *c;
    }
    std::string s = corelib::ToUtf8(units);
    return Bytes(s.begin(), s.end());
}

bool IsCharArray(const corelib::ValueArray& array) {
    return array.elementType == &corelib::Type::Of<char16_t>();
}

// ---- the Lua functions ------------------------------------------------------------------------

int Len(lua_State* L) {
    luart::CheckArgsCount(L, 1);
    std::optional<std::string_view> s = TextView(L, 1);
    // Nil counts as length 0. A character above U+FFFF counts twice, so "a" followed by one emoji
    // outside the Basic Multilingual Plane gives 3.
    lua_pushnumber(L, s ? static_cast<double>(corelib::Utf16Length(*s)) : 0.0);
    return 1;
}

int TrimBOM(lua_State* L) {
    luart::CheckArgsCount(L, 1);
    std::optional<std::string> s = TextArg(L, 1);
    luart::Push(L, util::SystemExtend::TrimBOM(s));
    return 1;
}

int LDP(lua_State* L) {
    luart::CheckArgsCount(L, 2);
    // A missing text is compared as an empty one.
    std::string a = TextArg(L, 1).value_or("");
    std::string b = TextArg(L, 2).value_or("");
    lua_pushnumber(L, util::SystemExtend::LevenshteinDistancePercent(a, b));
    return 1;
}

int HasInvChar(lua_State* L) {
    // The argument count selects the test: three arguments ask about a given font and size, one
    // asks the default character set, and other counts throw.
    const int n = lua_gettop(L);
    if (n == 3) {
        std::optional<std::string> s = TextArg(L, 1);
        const torvex::Font* font = luart::CheckObject<torvex::Font>(L, 2);
        int32_t size = LuaUtil::CheckInt32(L, 3);
        lua_pushboolean(L, util::SystemExtend::HasInvisibleChar(s, font, size) ? 1 : 0);
        return 1;
    }
    if (n == 1) {
        lua_pushboolean(L, util::DefaultCharSet::HasInvisibleChar(TextArg(L, 1)) ? 1 : 0);
        return 1;
    }
    throw corelib::Exception("String.HasInvisibleChar arg error");
}

int ByteToUTF8(lua_State* L) {
    // A call with any other number of arguments gets nil, not an error.
    if (lua_gettop(L) == 1) {
        const int t = lua_type(L, 1);
        if (t == LUA_TUSERDATA) {
            if (auto* arr = luart::ToObjectAs<luart::ByteArray>(L, 1)) {
                luart::Push(L, LuaUtil::DecodeUtf8(util::ByteSpan(arr->Bytes())));
                return 1;
            }
            // A userdata that holds some other object is a type error, but one that yields no
            // object falls through to nil, as strings and nil do.
            if (luart::ToObject(L, 1)) luart::ThrowTypeError(L, 1, "Byte[]");
        } else if (t != LUA_TSTRING && t != LUA_TNIL) {
            luart::ThrowTypeError(L, 1, "Byte[]");
        }
    }
    lua_pushnil(L);
    return 1;
}

int UTF8ToByte(lua_State* L) {
    if (lua_gettop(L) == 1) {
        // The bytes come from the repaired text, so they can differ from the input: a lone FF byte
        // comes out as EF BF BD, the encoding of U+FFFD.
        if (std::optional<std::string> s = TextArg(L, 1)) {
            LuaUtil::PushBytes(L, Bytes(s->begin(), s->end()));
            return 1;
        }
    }
    lua_pushnil(L);
    return 1;
}

int UTF8ByteCount(lua_State* L) {
    const int n = lua_gettop(L);
    std::optional<std::string_view> s = n > 0 ? TextView(L, 1) : std::nullopt;
    if (!s || s->empty()) {
        lua_pushnumber(L, 0);
        return 1;
    }
    const size_t length = corelib::Utf16Length(*s);
    if (n == 1) {
        lua_pushnumber(L, static_cast<double>(LuaStr::Utf8ByteCount(*s, 0, length)));
        return 1;
    }
    // Positions are zero-based UTF-16 units, and a negative start is taken as 0. Signed 64-bit
    // arithmetic lets a start beyond the text give a negative remainder instead of wrapping round.
    const int64_t start = std::max<int32_t>(0, LuaUtil::CheckInt32(L, 2));
    int64_t remaining = static_cast<int64_t>(length) - start;
    // Cutting the requested count to what is left keeps the range inside the text, as
    // Utf8ByteCount requires. With length 5, start 3 and count 10, remaining becomes 2; a negative
    // count ends in the 0 answer below.
    if (n >= 3) remaining = std::min<int64_t>(remaining, LuaUtil::CheckInt32(L, 3));
    if (remaining < 1) {
        lua_pushnumber(L, 0);
        return 1;
    }
    lua_pushnumber(
        L, static_cast<double>(LuaStr::Utf8ByteCount(*s, static_cast<size_t>(start), static_cast<size_t>(remaining))));
    return 1;
}

int Base64ToByte(lua_State* L) {
    std::optional<std::string> s;
    if (lua_gettop(L) == 1) s = LuaUtil::AsString(L, 1);
    if (!s) {
        lua_pushnil(L);
        return 1;
    }
    LuaUtil::PushBytes(L, LuaUtil::FromBase64(*s));
    return 1;
}

int Base64ToJson(lua_State* L) {
    std::optional<std::string> s;
    if (lua_gettop(L) == 1) s = LuaUtil::AsString(L, 1);
    if (!s) {
        lua_pushnil(L);
        return 1;
    }
    Bytes bytes = LuaUtil::FromBase64(*s);
    // Builds a JSON array of decimal byte values: "AQID" decodes to the bytes 1, 2, 3 and gives
    // "[1,2,3]". No bytes give "[]".
    std::string json = "[";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) json += ',';
        json += std::to_string(bytes[i]);
    }
    json += ']';
    luart::Push(L, json);
    return 1;
}

int ToBase64(lua_State* L) {
    const int n = lua_gettop(L);
    Bytes bytes;
    if (n == 0) {
        lua_pushnil(L);
        return 1;
    }
    // The type of the first argument alone decides how the input is read. Unsupported types leave
    // bytes empty and so end in nil.
    switch (lua_type(L, 1)) {
        // Each argument is one byte, of which the low eight bits are kept: 300 becomes 44 and -1
        // becomes 255.
        case LUA_TNUMBER:
            bytes.reserve(static_cast<size_t>(n));
            for (int i = 1; i <= n; ++i)
                bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(LuaUtil::CheckInt32(L, i)) & 0xFFu));
            break;
        case LUA_TUSERDATA: {
            corelib::Object* obj = luart::ToObject(L, 1);
            // A null object fails each cast in turn, so it needs no test of its own and leaves
            // bytes empty.
            if (auto* arr = dynamic_cast<luart::ByteArray*>(obj)) {
                bytes = arr->Bytes();
            } else if (auto* stream = dynamic_cast<ByteStream*>(obj)) {
                auto read = LuaUtil::GetLuaByte(*stream, n >= 2 ? LuaUtil::CheckInt32(L, 2) : -1);
                if (read) bytes = std::move(*read);
            } else if (auto* s = dynamic_cast<luart::NativeString*>(obj)) {
                bytes.assign(s->Value().begin(), s->Value().end());
            } else if (auto* a = dynamic_cast<luart::ValueArrayObject*>(obj); a && IsCharArray(*a->Array())) {
                bytes = CharArrayBytes(*a->Array());
            }
            break;
        }
        case LUA_TSTRING: {
            size_t len = 0;
            const char* s = lua_tolstring(L, 1, &len);
            // The Lua string is taken as it is, without UTF-8 repair, so binary data and embedded
            // zero bytes survive.
            bytes.assign(s, s + len);
            break;
        }
        default: break;
    }
    // An empty input gives nil, not an empty string.
    if (bytes.empty()) lua_pushnil(L);
    else luart::Push(L, LuaUtil::ToBase64(bytes));
    return 1;
}

int FilterEmojiFn(lua_State* L) {
    if (lua_gettop(L) != 1) {
        lua_pushliteral(L, "");
        return 1;
    }
    // The text is not repaired here, since LuaStr::FilterEmoji has its own path for ill-formed
    // input. Absent text and a wrong argument count give "" and not nil.
    std::optional<std::string> s = luart::CheckString(L, 1);
    if (!s || s->empty()) lua_pushliteral(L, "");
    else luart::Push(L, LuaStr::FilterEmoji(*s));
    return 1;
}

int UTF8(lua_State* L) {
    PushEncoding(L, TextEncoding::UTF8());
    return 1;
}

int ASCII(lua_State* L) {
    PushEncoding(L, TextEncoding::ASCII());
    return 1;
}

int GetEncoding(lua_State* L) {
    if (lua_gettop(L) == 0) {
        lua_pushnil(L);
        return 1;
    }
    // The actual type is tested, so a numeric string such as "65001" is looked up as a name and
    // not as a number.
    if (lua_type(L, 1) == LUA_TNUMBER) {
        PushEncoding(L, TextEncoding::GetEncoding(LuaUtil::ToInt32(lua_tonumber(L, 1))));
        return 1;
    }
    std::optional<std::string> name = luart::CheckString(L, 1);
    if (!name) throw corelib::ArgumentNullException("name");
    PushEncoding(L, TextEncoding::GetEncoding(*name));
    return 1;
}


int IsMatchCnString(lua_State* L) {
    const int n = lua_gettop(L);
    if (n < 1 || !LuaUtil::PassesStringCheck(L, 1)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    std::optional<std::string> s = TextArg(L, 1);
    if (!s) throw corelib::ArgumentNullException("input");
    bool match;
    // lua_isnumber also accepts a string that converts to a number. The range check below comes
    // before the match, and a start equal to the text length is still in range.
    if (n >= 2 && lua_isnumber(L, 2)) {
        const int32_t start = LuaUtil::ToInt32(lua_tonumber(L, 2));
        if (start < 0 || static_cast<size_t>(start) > corelib::Utf16Length(*s))
            throw corelib::ArgumentOutOfRangeException("startat", "Start index cannot be less than 0 or greater than input length.");
        // The start anchor means the start of the whole text, so only position 0 can match.
        match = start == 0 && LuaStr::IsCnString(*s);
    } else {
        match = LuaStr::IsCnString(*s);
    }
    lua_pushboolean(L, match ? 1 : 0);
    return 1;
}

int ParseUnicode(lua_State* L) {
    // A value that fails the string check gives nil before TextArg is reached.
    if (lua_gettop(L) < 1 || !LuaUtil::PassesStringCheck(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    std::optional<std::string> s = TextArg(L, 1);
    if (!s) lua_pushnil(L);
    else luart::Push(L, util::StringUtil::ParseUnicode(*s));
    return 1;
}

}  // namespace

size_t LuaStr::Utf8ByteCount(std::string_view utf8, size_t start, size_t count) {
    // p walks the bytes while unit tracks the matching UTF-16 position. ASCII words wholly before
    // or wholly inside the range go by in one step; a word across a boundary is walked by
    // character. With start 10, one word is skipped, then two single characters.
    auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    auto* end = p + utf8.size();
    const size_t stop = start + count;
    size_t unit = 0;
    size_t bytes = 0;
    while (p < end && unit < stop) {
        if (unit + 8 <= start && end - p >= 8 && AsciiWord(p)) {  // skip ASCII before the range
            p += 8;
            unit += 8;
            continue;
        }
        if (unit >= start && unit + 8 <= stop && end - p >= 8 && AsciiWord(p)) {  // ASCII inside it
            p += 8;
            unit += 8;
            bytes += 8;
            continue;
        }
        int units = 0;
        const int len = SequenceAt(p, end, units);
        // The bytes counted so far are dropped and the whole text is decoded, because the caller's
        // positions refer to the decoded text. substr throws when start lies beyond it.
        if (len == 0) {  // ill-formed: count over the decoded units
            std::u16string all = corelib::ToUtf16(utf8);
            return corelib::Utf8ByteCount(std::u16string_view(all).substr(start, count));
        }
        // The loop condition already keeps a single unit below stop, so only start is tested. The
        // second half of a pair can land on stop, so both halves are tested against both ends.
        if (units == 1) {
            if (unit >= start) bytes += static_cast<size_t>(len);
        } else {
            const bool first = unit >= start && unit < stop;
            const bool second = unit + 1 >= start && unit + 1 < stop;
            // For "a", an emoji pair and "b" with start 2 and count 2, only the second half is in
            // range and counts 3; "b" adds 1, so the result is 4.
            bytes += first && second ? 4 : (first || second ? 3 : 0);
        }
        unit += static_cast<size_t>(units);
        p += len;
    }
    return bytes;
}

std::string LuaStr::FilterEmoji(std::string_view utf8) {
    std::string out;
    if (IsValidUtf8(utf8)) {
        out.reserve(utf8.size());
        for (size_t i = 0; i < utf8.size();) {
            const unsigned char c = static_cast<unsigned char>(utf8[i]);
            // The text is known to be valid, so the lead byte alone gives the length. Four-byte
            // sequences are exactly the characters above U+FFFF; symbols with shorter encodings,
            // such as U+263A, are kept.
            size_t len = c < 0x80 ? 1 : (c < 0xE0 ? 2 : (c < 0xF0 ? 3 : 4));
            if (len != 4) out.append(utf8.substr(i, len));
            i += len;
        }
        return out;
    }
    // Ill-formed text is decoded first. Dropping each surrogate unit then removes both halves of a
    // pair, which matches the effect of the path above.
    std::u16string units = corelib::ToUtf16(utf8);
    std::u16string kept;
    for (char16_t u : units)
        if (!corelib::IsSurrogate(u)) kept += u;
    return corelib::ToUtf8(kept);
}

bool LuaStr::IsCnString(std::string_view utf8) {
    // Just one newline is removed, so "\n" alone matches, as empty text does, while two final
    // newlines do not.
    if (!utf8.empty() && utf8.back() == '\n') utf8.remove_suffix(1);
    auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    auto* end = p + utf8.size();
    while (p < end) {
        int units = 0;
        // The accepted range lies wholly within three-byte sequences, so any other length,
        // including 0 for ill-formed bytes, ends the test.
        if (SequenceAt(p, end, units) != 3) return false;
        // Joins 4, 6 and 6 payload bits: E4 B8 80 gives 4000 + E00 + 0 = 4E00 in hexadecimal, the
        // first accepted character.
        const char32_t cp = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        if (cp < 0x4E00 || cp > 0x9FA5) return false;
        p += 3;
    }
    return true;
}

void LuaStr::Register(luart::LuaState& state) {
    using luart::Protect;
    // The functions are added to the module opened here, so each registration must stay before
    // EndModule. The wrapper is part of what a script sees: moving a function to Warned would turn
    // its errors into warnings with no result.
    state.BeginModule("STR");
    state.RegFunction("Len", Warned<Len>);
    state.RegFunction("TrimBOM", Warned<TrimBOM>);
    state.RegFunction("LDP", Warned<LDP>);
    state.RegFunction("HasInvChar", Protect<HasInvChar>);
    state.RegFunction("ByteToUTF8", Warned<ByteToUTF8>);
    state.RegFunction("UTF8ToByte", Warned<UTF8ToByte>);
    state.RegFunction("UTF8ByteCount", Warned<UTF8ByteCount>);
    state.RegFunction("Base64ToByte", Warned<Base64ToByte>);
    state.RegFunction("Base64ToJson", Warned<Base64ToJson>);
    state.RegFunction("ToBase64", Warned<ToBase64>);
    state.RegFunction("FilterEmoji", Protect<FilterEmojiFn>);
    state.RegFunction("UTF8", Protect<UTF8>);
    state.RegFunction("ASCII", Protect<ASCII>);
    state.RegFunction("GetEncoding", Protect<GetEncoding>);
    state.RegFunction("IsMatchCnString", Protect<IsMatchCnString>);
    state.RegFunction("ParseUnicode", Protect<ParseUnicode>);
    state.EndModule();
}

}  // namespace vask
