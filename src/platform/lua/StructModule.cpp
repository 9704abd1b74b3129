// "struct": pack/unpack/size of binary records.
//
//   >  big endian        <  little endian      =  native endian     !n  max alignment n (! = 8)
//   x  one pad byte      b/B  int8/uint8        h/H  int16/uint16    l/L  int64/uint64
//   T  size_t            i/In, I/In  n-byte int (default 4)          f  float   d  double
//   s  zero-terminated string                   cn  n bytes (c0: length from the previous int)
//
// Written C-style: errors are raised with luaL_error from frames that hold no C++ objects.

#include <cstdint>
#include <cstring>

#include "platform/lua/NativeModules.h"

namespace luart {

namespace {

// Format state that carries over from one option to the next: a byte order or alignment mark holds
// until another replaces it. Pack, Unpack and Size all start with native order and alignment 1, so
// nothing is padded until a '!' appears.
struct Header {
    bool little;
    int align;
};

// The default for a bare '!', not an upper limit: "!16" is accepted too.
constexpr int kMaxAlign = 8;
// Also the length of the buffer in PutInt, so OptSize has to reject larger sizes before they get
// there.
constexpr int kMaxIntSize = 8;

bool NativeLittle() {
    const uint16_t one = 1;
    uint8_t b;
    std::memcpy(&b, &one, 1);
    return b == 1;
}

// Reads the digits at *fmt and leaves *fmt on the first character it did not use. Without a digit
// it returns def and moves nothing, so "i2" gives 2 and a bare "i" gives the default.
int ReadNumber(const char** fmt, int def) {
    if (!(**fmt >= '0' && **fmt <= '9')) return def;
    int a = 0;
    do {
        // No more digits are taken once a reaches 100000, so a is at most 999999 and cannot
        // overflow an int.
        a = a * 10 + (*((*fmt)++) - '0');
    } while (**fmt >= '0' && **fmt <= '9' && a < 100000);
    return a;
}

// Size of option `opt` (0 for options that take no space or vary).
size_t OptSize(lua_State* L, char opt, const char** fmt) {
    // For 'c', 'i' and 'I' this also consumes the digits that follow, so it must run exactly once
    // per option. A bare 'c' is one byte; "c0" gives 0, which the callers treat as a length still
    // to be found.
    switch (opt) {
        case 'B': case 'b': return 1;
        case 'H': case 'h': return 2;
        case 'L': case 'l': return 8;
        case 'T': return sizeof(size_t);
        case 'f': return sizeof(float);
        case 'd': return sizeof(double);
        case 'x': return 1;
        case 'c': return static_cast<size_t>(ReadNumber(fmt, 1));
        case 'i': case 'I': {
            int sz = ReadNumber(fmt, 4);
            if (sz < 1 || sz > kMaxIntSize) luaL_error(L, "integral size %d is larger than limit of %d", sz, kMaxIntSize);
            return static_cast<size_t>(sz);
        }
        default: return 0;
    }
}

// Bytes of padding needed before an option at offset len. An option aligns to its own size, capped
// by the header: at len 5 with size 8 under "!4", size becomes 4 and (4 - 1) & 3 gives 3. The
// outer mask turns a full 4 into 0 when len is already aligned.
size_t ToAlign(size_t len, const Header& h, char opt, size_t size) {
    if (size == 0 || opt == 'c') return 0;
    if (size > static_cast<size_t>(h.align)) size = static_cast<size_t>(h.align);
    // The mask arithmetic below holds only for powers of two, so "i3" under "!8" gets no padding.
    if ((size & (size - 1)) != 0) return 0;
    return (size - (len & (size - 1))) & (size - 1);
}

// Handles the options that only change the header; true when `opt` was one.
bool Control(lua_State* L, char opt, const char** fmt, Header& h) {
    switch (opt) {
        case ' ': return true;
        case '>': h.little = false; return true;
        case '<': h.little = true; return true;
        case '=': h.little = NativeLittle(); return true;
        case '!': {
            int a = ReadNumber(fmt, kMaxAlign);
            // ToAlign uses the alignment minus one as a bit mask, which works only for powers of
            // two.
            if (a < 1 || (a & (a - 1)) != 0) luaL_error(L, "alignment %d is not a power of 2", a);
            h.align = a;
            return true;
        }
        default: return false;
    }
}

// strchr would also match the terminating zero, but NextOption stops at that character and never
// passes it here.
bool IsData(char opt) { return std::strchr("bBhHlLTiIfdxsc", opt) != nullptr; }

// The next data option of the format (0 at its end), applying the header options before it;
// its size goes to *size.
char NextOption(lua_State* L, const char** fmt, Header& h, size_t* size) {
    while (**fmt) {
        char opt = *(*fmt)++;
        if (Control(L, opt, fmt, h)) continue;
        if (!IsData(opt)) luaL_error(L, "invalid format option '%c'", opt);
        *size = OptSize(L, opt, fmt);
        return opt;
    }
    return 0;
}

// Bytes above size are dropped without an error: 300 written as 'B' becomes 44. In two bytes
// 0x0102 is stored as 02 01 little endian and 01 02 big endian.
void PutInt(luaL_Buffer* b, uint64_t v, bool little, size_t size) {
    char buf[kMaxIntSize];
    for (size_t i = 0; i < size; ++i) {
        char byte = static_cast<char>((v >> (8 * i)) & 0xff);
        buf[little ? i : size - 1 - i] = byte;
    }
    luaL_addlstring(b, buf, size);
}

uint64_t GetInt(const char* p, bool little, size_t size, bool isSigned) {
    uint64_t v = 0;
    for (size_t i = 0; i < size; ++i) {
        uint8_t byte = static_cast<uint8_t>(p[little ? size - 1 - i : i]);
        v = (v << 8) | byte;
    }
    // Copies the sign bit into the unused upper bits. Bytes FE FF read as little endian 'h' give
    // 0xFFFE, and setting the bits from 16 up makes that -2. Eight-byte values are complete
    // already, and shifting a uint64 by 64 would be undefined.
    if (isSigned && size < 8 && (v >> (8 * size - 1)) & 1) v |= ~uint64_t{0} << (8 * size);
    return v;
}

// Reverses `size` bytes when the wanted byte order is not the machine's.
void ToOrder(char* buf, size_t size, bool little) {
    if (little == NativeLittle()) return;
    for (size_t i = 0; i < size / 2; ++i) {
        char t = buf[i];
        buf[i] = buf[size - 1 - i];
        buf[size - 1 - i] = t;
    }
}

template <class F>
void PutFloating(luaL_Buffer* b, F v, bool little) {
    char buf[sizeof(F)];
    std::memcpy(buf, &v, sizeof buf);
    ToOrder(buf, sizeof buf, little);
    luaL_addlstring(b, buf, sizeof buf);
}

template <class F>
F GetFloating(const char* p, bool little) {
    char buf[sizeof(F)];
    // The field can start at any offset in the string, so its bytes are copied rather than read
    // through an F pointer, which would need proper alignment.
    std::memcpy(buf, p, sizeof buf);
    ToOrder(buf, sizeof buf, little);
    F v;
    std::memcpy(&v, buf, sizeof buf);
    return v;
}

bool IsSignedInt(char opt) { return opt == 'b' || opt == 'h' || opt == 'l' || opt == 'i'; }

// Writes the number option `opt` (an integer kind, 'f' or 'd') of `size` bytes.
void PutNumber(luaL_Buffer* b, char opt, lua_Number n, bool little, size_t size) {
    switch (opt) {
        case 'f': PutFloating(b, static_cast<float>(n), little); return;
        case 'd': PutFloating(b, static_cast<double>(n), little); return;
        default: {
            // A negative number goes through int64 because converting it straight to an unsigned
            // type is undefined; -1 becomes all ones and PutInt keeps the low bytes. Values of
            // 2^64 and above become the largest uint64.
            uint64_t v = n < 0 ? static_cast<uint64_t>(static_cast<int64_t>(n))
                               : (n >= 18446744073709551616.0 ? ~uint64_t{0} : static_cast<uint64_t>(n));
            PutInt(b, v, little, size);
        }
    }
}

// Reads the number option `opt` (an integer kind, 'f' or 'd') of `size` bytes at p.
lua_Number GetNumber(char opt, const char* p, bool little, size_t size) {
    switch (opt) {
        case 'f': return GetFloating<float>(p, little);
        case 'd': return GetFloating<double>(p, little);
        default: {
            uint64_t v = GetInt(p, little, size, IsSignedInt(opt));
            return IsSignedInt(opt) ? static_cast<lua_Number>(static_cast<int64_t>(v)) : static_cast<lua_Number>(v);
        }
    }
}

int Pack(lua_State* L) {
    const char* fmt = luaL_checkstring(L, 1);
    Header h{NativeLittle(), 1};
    int arg = 2;
    // Bytes written so far. Padding is counted from the start of the record, so this has to grow
    // by the padding and by the real size of each option.
    size_t total = 0;
    luaL_Buffer b;
    lua_pushnil(L);  // keeps the buffer above the arguments
    luaL_buffinit(L, &b);
    size_t size = 0;
    while (char opt = NextOption(L, &fmt, h, &size)) {
        size_t pad = ToAlign(total, h, opt, size);
        for (size_t i = 0; i < pad; ++i) luaL_addchar(&b, '\0');
        total += pad;
        switch (opt) {
            case 'x':
                luaL_addchar(&b, '\0');
                break;
            case 'b': case 'B': case 'h': case 'H': case 'l': case 'L': case 'T': case 'i': case 'I':
            case 'f': case 'd':
                PutNumber(&b, opt, luaL_checknumber(L, arg++), h.little, size);
                break;
            case 'c': case 's': {
                size_t l;
                const char* s = luaL_checklstring(L, arg++, &l);
                // No length is written with the string. For Unpack to read it back, the format
                // must pack the length just before it, as "Bc0" does with the arguments 3 and
                // "abc".
                if (opt == 'c' && size == 0) size = l;  // "c0": the whole string
                // A longer string is cut instead: "c2" with "abc" writes "ab".
                if (opt == 'c' && l < size) luaL_argerror(L, arg - 1, "string too short");
                if (opt == 's') size = l;
                luaL_addlstring(&b, s, size);
                if (opt == 's') {
                    luaL_addchar(&b, '\0');
                    // Counts the terminator, so that total matches the bytes written.
                    ++size;
                }
                break;
            }
            default:
                break;
        }
        total += size;
    }
    luaL_pushresult(&b);
    return 1;
}

int Unpack(lua_State* L) {
    const char* fmt = luaL_checkstring(L, 1);
    size_t ld;
    const char* data = luaL_checklstring(L, 2, &ld);
    lua_Integer startArg = luaL_optinteger(L, 3, 1);
    if (startArg < 1) luaL_argerror(L, 3, "offset must be 1 or greater");
    // Lua offsets start at 1. Alignment is still counted from the start of the data string, not
    // from this offset.
    size_t pos = static_cast<size_t>(startArg) - 1;
    Header h{NativeLittle(), 1};
    int n = 0;
    // Drops the offset argument so that results stack up directly above the format and the data.
    // Those two stay in place because fmt and data point into them.
    lua_settop(L, 2);
    size_t size = 0;
    while (char opt = NextOption(L, &fmt, h, &size)) {
        pos += ToAlign(pos, h, opt, size);
        // Comparing with ld - pos, once pos is known not to exceed ld, avoids a sum that could
        // overflow. 's' is left out because its length is only known after the scan below.
        if (opt != 's' && (pos > ld || size > ld - pos)) luaL_argerror(L, 2, "data string too short");
        // Room for this result and for the final position.
        luaL_checkstack(L, 2, "too many results");
        switch (opt) {
            case 'x':
                break;
            case 'b': case 'B': case 'h': case 'H': case 'l': case 'L': case 'T': case 'i': case 'I':
            case 'f': case 'd':
                lua_pushnumber(L, GetNumber(opt, data + pos, h.little, size));
                ++n;
                break;
            case 'c': {
                if (size == 0) {
                    // The n == 0 test keeps the data string itself, which is on top when there are
                    // no results, from being taken as the length.
                    if (n == 0 || !lua_isnumber(L, -1)) luaL_error(L, "format 'c0' needs a previous size");
                    lua_Number len = lua_tonumber(L, -1);
                    // The length is used up and not returned. With "Bc0" and the bytes 03 'a' 'b'
                    // 'c' 'd', 'B' gives 3, which is replaced by "abc", and the call returns "abc"
                    // and 5.
                    lua_pop(L, 1);
                    --n;
                    if (len < 0 || len > static_cast<lua_Number>(ld - pos)) luaL_argerror(L, 2, "data string too short");
                    size = static_cast<size_t>(len);
                }
                lua_pushlstring(L, data + pos, size);
                ++n;
                break;
            }
            case 's': {
                if (pos >= ld) luaL_argerror(L, 2, "data string too short");
                const void* end = std::memchr(data + pos, '\0', ld - pos);
                if (!end) luaL_error(L, "unfinished string in data");
                size = static_cast<size_t>(static_cast<const char*>(end) - (data + pos));
                lua_pushlstring(L, data + pos, size);
                ++n;
                // Steps over the terminator, which is not part of the result.
                ++size;
                break;
            }
            default:
                break;
        }
        pos += size;
    }
    // The 1-based position after the last byte read, ready to be passed as the offset of the next
    // call.
    lua_pushinteger(L, static_cast<lua_Integer>(pos + 1));
    return n + 1;
}

int Size(lua_State* L) {
    const char* fmt = luaL_checkstring(L, 1);
    Header h{NativeLittle(), 1};
    size_t pos = 0;
    size_t size = 0;
    while (char opt = NextOption(L, &fmt, h, &size)) {
        // Padding counts towards the size: "!4bi" is 1 + 3 + 4 = 8.
        pos += ToAlign(pos, h, opt, size);
        if (opt == 's') luaL_argerror(L, 1, "options 's' have no fixed size");
        if (opt == 'c' && size == 0) luaL_argerror(L, 1, "option 'c0' has no fixed size");
        pos += size;
    }
    lua_pushinteger(L, static_cast<lua_Integer>(pos));
    return 1;
}

}  // namespace

int OpenStructModule(lua_State* L) {
    static const luaL_Reg kFunctions[] = {{"pack", Pack}, {"unpack", Unpack}, {"size", Size}, {nullptr, nullptr}};
    // Leaves the module table on the stack, which is the one result returned.
    luaL_register(L, "struct", kFunctions);
    return 1;
}

}  // namespace luart
