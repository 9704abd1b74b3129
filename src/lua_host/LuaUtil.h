#pragma once
// The Lua module CS, utilities: Unix time stamps, a bit test, Base64 into tables, MD5, the
// keyless scramble and the scramble-and-gzip container over Lua strings and native byte
// sources, enumeration conversions, destruction of scene objects and liveness tests. Also the
// routines the other modules share: text and byte readers, Base64 and number truncation.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/corelib/Value.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/NativeTypes.h"
#include "util/Bytes.h"

namespace luart {
class LuaState;
}

namespace vask {

class ByteStream;

class LuaUtil {
public:
    // Opens the global table CS and adds its 15 utility functions.
    static void Register(luart::LuaState& state);

    // 1970-01-01 00:00:00 UTC, and the same instant in the device's local time zone (carrying
    // the zone's offset of that day). Both are fixed at first use.
    static corelib::DateTimeValue DT_O_UTC();
    static corelib::DateTimeValue DT_O_LOCAL();

    // Whether the value at pos passes the runtime's string check (nil, a string, a number or a
    // native string object).
    static bool PassesStringCheck(lua_State* L, int pos);
    // The text at pos when it is a Lua string or a native string object; null otherwise.
    static std::optional<std::string> AsString(lua_State* L, int pos);
    // At most `count` bytes (no limit when negative) read byte by byte; null when none were
    // read or the stream cannot be read (then the engine warning "Stream can not be read").
    // The stream is disposed in every case.
    static std::optional<util::Bytes> GetLuaByte(ByteStream& stream, int32_t count);
    // The cipher group's byte source of argument 1; null for no data. A native byte array is
    // returned itself (so scrambling changes the caller's array).
    static std::shared_ptr<luart::ByteArray> EncryptionRead(lua_State* L);
    // The compression group's byte source of argument 1, packed (isCp) or unpacked with the
    // stride of argument 2; null for no data or a failed unpack.
    static std::optional<util::Bytes> Compress(lua_State* L, bool isCp);

    // Truncation toward zero into int32: values beyond its range clamp to its limits, NaN
    // gives 0.
    static int32_t ToInt32(double d) noexcept;
    // The number at pos (a type error otherwise), truncated as ToInt32.
    static int32_t CheckInt32(lua_State* L, int pos);

    // Standard Base64 with padding and no line breaks.
    static std::string ToBase64(util::ByteSpan bytes);
    // Standard Base64; blanks are skipped. FormatException for anything else that is not Base64.
    static util::Bytes FromBase64(std::string_view text);

    // Bytes as UTF-8 text: ill-formed sequences become U+FFFD.
    static std::string DecodeUtf8(util::ByteSpan bytes);
    static std::string DecodeUtf8(std::string_view bytes);

    // Pushes a new native byte array.
    static void PushBytes(lua_State* L, util::Bytes bytes);
};

}  // namespace vask
