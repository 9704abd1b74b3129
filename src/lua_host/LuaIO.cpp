/*
 * Implements the Lua module "File": reading and writing files, with optional packing and a CRC
 * trailer, plus path and directory operations. Each Lua function is a body wrapped by Entry, which
 * turns a thrown exception into a logged warning and a fixed result, so scripts see no Lua error.
 * Bodies check argument count and types, then call helpers that throw on failure. On writing the
 * trailer is added before packing; on reading it is checked after unpacking, and the two orders
 * must stay mirrored.
 */
#include "lua_host/LuaIO.h"

#include <cxxabi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Text.h"
#include "platform/corelib/Type.h"
#include "platform/engine/web/WebRequest.h"
#include "platform/lua/Convert.h"
#include "platform/lua/Log.h"
#include "platform/lua/LuaException.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/NativeTypes.h"
#include "platform/lua/Overload.h"
#include "platform/lua/Stack.h"
#include "util/CRC.h"
#include "util/Encryption.h"
#include "util/VFile.h"

namespace vask {

namespace fs = std::filesystem;
using util::Bytes;
using util::CRC;
using util::Encryption;
using io::VFile;

namespace {

// ---- the failure convention --------------------------------------------------------------

enum class OnFail { Nothing, Nil, False };

// Runs a body and reports failure as -1, a count no body returns. The forced unwind is passed on
// because the C++ runtime uses it to end a thread and does not allow it to be swallowed.
template <int (*Body)(lua_State*)>
[[gnu::noinline]] int RunLogged(lua_State* L) {
    try {
        return Body(L);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (const std::exception& e) {
        luart::LogWarning(e.what());
    } catch (...) {
        // A Lua error raised by the VM itself: its message is on top of the stack.
        const char* msg = lua_tostring(L, -1);
        luart::LogWarning(msg ? msg : "unknown exception");
    }
    return -1;
}

// A File function: the body's results, or on any failure a warning and the fixed result.
template <int (*Body)(lua_State*), OnFail Fail = OnFail::Nothing>
int Entry(lua_State* L) {
    const int n = RunLogged<Body>(L);
    // Zero is a success too, since Copy, Move and Delete return no values; only a negative count
    // means failure.
    if (n >= 0) return n;
    if constexpr (Fail == OnFail::Nil) {
        // Lua takes just the topmost values as results, so whatever the failed body left on the
        // stack below needs no cleaning up.
        lua_pushnil(L);
        return 1;
    } else if constexpr (Fail == OnFail::False) {
        lua_pushboolean(L, 0);
        return 1;
    } else {
        return 0;
    }
}

// ---- arguments ---------------------------------------------------------------------------

// ReadText / ReadByte / Write: a Lua string or a native string object; anything else is "".
std::string PathArg(lua_State* L, int pos) {
    // Only a real string counts: a number, which Lua could convert, ends up as "" and is then
    // refused by the callers as an empty path.
    if (lua_type(L, pos) == LUA_TSTRING) return *luart::ToStringValue(L, pos);
    if (lua_type(L, pos) == LUA_TUSERDATA)
        if (auto* s = dynamic_cast<luart::NativeString*>(luart::ToObject(L, pos))) return s->Value();
    return {};
}

// The runtime's string check: a string, a native string or nil.
bool IsStr(lua_State* L, int pos) { return luart::IsArg<std::string>(L, pos); }
// Checks `count` positions from `first`; 1 and 2 test arguments 1 and 2. Nil passes, so callers
// must still cope with an empty optional, mostly through Need.
bool Strings(lua_State* L, int first, int count) {
    for (int i = first; i < first + count; ++i)
        if (!IsStr(L, i)) return false;
    return true;
}
std::optional<std::string> Str(lua_State* L, int pos) { return luart::ToStringValue(L, pos); }
// Catches the nil that IsStr lets through. The exception ends in RunLogged, so the script sees a
// warning with the parameter's name and the function's failure result.
std::string Need(const std::optional<std::string>& s, const char* name) {
    if (!s) throw corelib::ArgumentNullException(name);
    return *s;
}
// Strict on purpose of the flags: 1 or "true" is not true here, which keeps a numeric stride apart
// from a boolean in the same position.
bool IsTrue(lua_State* L, int pos) { return lua_type(L, pos) == LUA_TBOOLEAN && lua_toboolean(L, pos) != 0; }

int32_t StrideArg(lua_State* L, int pos) { return luart::TruncateToInt32(luart::CheckNumber(L, pos)); }

// ---- bytes and text ----------------------------------------------------------------------

// The text of UTF-8 bytes; ill-formed sequences become U+FFFD.
std::string DecodeUtf8(const uint8_t* data, size_t size) {
    std::string_view raw(reinterpret_cast<const char*>(data), size);
    return corelib::ToUtf8(corelib::ToUtf16(raw));
}
std::string DecodeUtf8(const Bytes& b) { return DecodeUtf8(b.data(), b.size()); }

Bytes ToBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

void PushText(lua_State* L, const std::string& s) { lua_pushlstring(L, s.data(), s.size()); }

// Unpacks by the decode argument: a number is the stride, true is gzip only.
std::optional<Bytes> Unpack(lua_State* L, int pos, std::optional<Bytes> bytes) {
    // A missing file passes through as none, and false, nil or another type leaves the bytes as
    // read. The number 0 and true mean the same, a stride of 0.
    if (!bytes) return bytes;
    const int t = lua_type(L, pos);
    if (t == LUA_TNUMBER) return Encryption::Decompress(*bytes, luart::TruncateToInt32(lua_tonumber(L, pos)));
    if (IsTrue(L, pos)) return Encryption::Decompress(*bytes, 0);
    return bytes;
}

// ReadText / ReadByte with a decode argument: read, unpack, check the trailer.
std::optional<Bytes> ReadDecoded(lua_State* L, const std::string& path) {
    const int n = lua_gettop(L);
    std::optional<Bytes> bytes = Unpack(L, 2, VFile::ReadFile(path));
    // The trailer covers the unpacked bytes, so it can be tested only after Unpack. A failed check
    // gives none, just like a missing file.
    if (n >= 3 && IsTrue(L, 3)) {
        if (!bytes || !CRC::CheckAndStripCRC16(*bytes)) return std::nullopt;
    }
    // With a decode argument an empty result also counts as none, so the script gets nil and not
    // an empty string.
    if (bytes && bytes->empty()) return std::nullopt;
    return bytes;
}

std::string DemangledName(const std::type_info& t) {
    int status = 0;
    // The demangler allocates the name with malloc, hence the free below. On failure it returns
    // null, the raw name is used, and freeing null does nothing.
    char* name = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : t.name();
    std::free(name);
    return out;
}

// Write's data argument. None: "false at once" (a web request without a handler).
std::optional<Bytes> DataArg(lua_State* L, int pos) {
    const int t = lua_type(L, pos);
    if (t == LUA_TSTRING) {
        size_t len = 0;
        const char* s = lua_tolstring(L, pos, &len);
        // Uses the reported length and not the terminator, so binary strings with embedded zeros
        // are kept whole.
        return Bytes(s, s + len);
    }
    if (t == LUA_TUSERDATA) {
        // A userdata that resolves to no object falls through to the last line and is reported by
        // its Lua type name.
        if (corelib::Object* obj = luart::ToObject(L, pos)) {
            if (auto* s = dynamic_cast<luart::NativeString*>(obj)) return ToBytes(s->Value());
            if (auto* a = dynamic_cast<luart::ByteArray*>(obj)) return a->Bytes();
            if (auto* w = dynamic_cast<torvex::WebRequest*>(obj)) {
                // None makes Write return false without raising an error; an unsupported type, in
                // contrast, is raised and logged.
                if (!w->downloadHandler()) return std::nullopt;
                return w->downloadHandler()->data();
            }
            const corelib::Type* type = obj->GetType();
            luart::RaiseMessage(L, "arg 2 type error :" + (type ? type->FullName() : DemangledName(typeid(*obj))));
        }
    }
    luart::RaiseMessage(L, std::string("arg 2 type error :") + luart::LuaTypeConstName(t == LUA_TNONE ? LUA_TNIL : t));
}

// ---- the file system -----------------------------------------------------------------------

[[noreturn]] void ThrowIO(const std::string& message, const std::error_code& ec) {
    throw corelib::IOException(ec ? message + " (" + ec.message() + ")" : message);
}

// Like its two neighbours, it uses the error-code form, so an unreadable path answers false
// instead of throwing. The empty path is false as well.
bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}
bool IsDir(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}
bool Exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

// For "a/b.txt" the folder "a" must exist. A bare "b.txt" has no parent part and passes, as it
// lies in the working directory.
void CheckDirectoryOf(const std::string& path) {
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty() && !IsDir(parent.string()))
        throw corelib::DirectoryNotFoundException("Could not find a part of the path '" + path + "'.");
}

void CheckPath(const std::string& path, const char* name) {
    if (path.empty()) throw corelib::ArgumentException("Empty path name is not legal.", name);
}

// Copies through a temporary file beside the target, so a failed copy leaves the old target.
void CopyFile(const std::string& source, const std::string& target, bool overwrite) {
    CheckPath(source, "sourceFileName");
    CheckPath(target, "destFileName");
    if (!IsFile(source)) throw corelib::FileNotFoundException("Could not find file '" + source + "'.");
    CheckDirectoryOf(target);
    if (IsDir(target)) throw corelib::IOException("The target file '" + target + "' is a directory, not a file.");
    if (!overwrite && Exists(target)) throw corelib::IOException("The file '" + target + "' already exists.");
    // Being in the target's folder keeps the rename below within one file system, where it
    // replaces the old target in one step.
    const std::string temp = target + ".copy~";
    std::error_code ec;
    if (!fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec) || ec) {
        fs::remove(temp, ec);
        ThrowIO("Could not copy '" + source + "' to '" + target + "'.", ec);
    }
    fs::rename(temp, target, ec);
    if (ec) {
        // A separate code for the clean-up keeps the rename's own error for the message.
        std::error_code ignored;
        fs::remove(temp, ignored);
        ThrowIO("Could not copy '" + source + "' to '" + target + "'.", ec);
    }
}

void MoveFile(const std::string& source, const std::string& target) {
    CheckPath(source, "sourceFileName");
    CheckPath(target, "destFileName");
    if (!IsFile(source)) throw corelib::FileNotFoundException("Could not find file '" + source + "'.");
    CheckDirectoryOf(target);
    // A POSIX rename would silently replace an existing file, so the refusal has to come first.
    if (Exists(target)) throw corelib::IOException("Cannot create a file when that file already exists.");
    std::error_code ec;
    fs::rename(source, target, ec);
    if (!ec) return;
    // Another file system: copy, then remove the source.
    CopyFile(source, target, false);
    // Reached only after the copy succeeded, since CopyFile throws otherwise; a failed move
    // therefore leaves the source in place.
    fs::remove(source, ec);
    if (ec) ThrowIO("Could not remove '" + source + "' after moving it.", ec);
}

void DeleteFile(const std::string& path) {
    CheckPath(path, "path");
    CheckDirectoryOf(path);
    // The library's remove would also delete an empty directory, so directories are turned away
    // first.
    if (IsDir(path)) throw corelib::IOException("Access to the path '" + path + "' is denied.");
    std::error_code ec;
    // A file that does not exist is no error here: remove returns false and leaves the code clear.
    // Only a missing parent folder throws, in the check above.
    fs::remove(path, ec);
    if (ec) ThrowIO("Could not delete '" + path + "'.", ec);
}

void CreateDirectory(const std::string& path) {
    CheckPath(path, "path");
    // An existing directory counts as success, so scripts may call this without testing first.
    // Missing parents are created along with the last folder.
    if (IsDir(path)) return;
    if (Exists(path)) throw corelib::IOException("Cannot create '" + path + "' because a file with the same name already exists.");
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) ThrowIO("Could not create the directory '" + path + "'.", ec);
}

void CheckDirectory(const std::string& path) {
    CheckPath(path, "path");
    if (!IsDir(path)) throw corelib::DirectoryNotFoundException("Could not find a part of the path '" + path + "'.");
}

// Returns paths that start with `path` as it was given: "Data" with "sub/a.txt" below it gives
// "Data/sub/a.txt". The pattern is matched against the file name alone, never the sub-folder, and
// directories are left out. The order is the file system's own, unsorted.
std::vector<std::string> ListFiles(const std::string& path, const std::string& pattern, bool recursive) {
    CheckDirectory(path);
    std::vector<std::string> out;
    std::error_code ec;
    auto add = [&](const fs::directory_entry& e) {
        std::error_code tec;
        if (!e.is_regular_file(tec)) return;
        if (!LuaIO::WildcardMatch(e.path().filename().string(), pattern)) return;
        out.push_back(LuaIO::PathCombine(path, fs::relative(e.path(), path, tec).generic_string()));
    };
    if (recursive) {
        for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) add(*it);
    } else {
        for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) add(*it);
    }
    // An iteration error ends the loops early; throwing here keeps a partial list from being
    // returned as complete.
    if (ec) ThrowIO("Could not list the directory '" + path + "'.", ec);
    return out;
}

void DeleteDirectory(const std::string& path, bool recursive) {
    CheckDirectory(path);
    std::error_code ec;
    if (recursive) {
        fs::remove_all(path, ec);
    } else {
        // Without the recursive flag a directory with content is refused before anything is
        // removed.
        if (!fs::is_empty(path, ec)) throw corelib::IOException("The directory is not empty : '" + path + "'");
        fs::remove(path, ec);
    }
    if (ec) ThrowIO("Could not delete the directory '" + path + "'.", ec);
}

void MoveDirectory(const std::string& source, const std::string& target) {
    CheckDirectory(source);
    CheckPath(target, "destDirName");
    if (Exists(target)) throw corelib::IOException("Cannot create '" + target + "' because a file or directory with the same name already exists.");
    std::error_code ec;
    // Unlike MoveFile there is no copy as a fallback, so a move to another file system fails with
    // an IOException.
    fs::rename(source, target, ec);
    if (ec) ThrowIO("Could not move the directory '" + source + "' to '" + target + "'.", ec);
}

// ---- the Lua functions ---------------------------------------------------------------------

int PathCombineBody(lua_State* L) {
    // A wrong count or type gives nil quietly. A nil argument passes this test and fails in Need,
    // which gives a warning and no result.
    if (lua_gettop(L) != 2 || !Strings(L, 1, 2)) {
        lua_pushnil(L);
        return 1;
    }
    PushText(L, LuaIO::PathCombine(Need(Str(L, 1), "path1"), Need(Str(L, 2), "path2")));
    return 1;
}

int ReadTextBody(lua_State* L) {
    const int n = lua_gettop(L);
    if (n == 0) {
        lua_pushnil(L);
        return 1;
    }
    const std::string path = PathArg(L, 1);
    if (path.empty()) luart::RaiseMessage(L, "FileReadText path can not be empty");
    if (n == 1) {
        std::ifstream in(path, std::ios::binary);
        std::string raw;
        if (in) raw.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Reading through the buffer iterators leaves the stream's flags alone, so this holds when
        // the file could not be opened. An empty file goes on and yields "".
        if (!in && !in.eof()) {
            lua_pushnil(L);
            return 1;
        }
        // The UTF-8 byte order mark is dropped before decoding, or it would stay as an invisible
        // first character of the text. Only the one-argument form does this.
        if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);
        PushText(L, DecodeUtf8(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()));
        return 1;
    }
    auto bytes = ReadDecoded(L, path);
    if (!bytes) {
        lua_pushnil(L);
        return 1;
    }
    PushText(L, DecodeUtf8(*bytes));
    return 1;
}

int ReadByteBody(lua_State* L) {
    const int n = lua_gettop(L);
    if (n == 0) {
        lua_pushnil(L);
        return 1;
    }
    const std::string path = PathArg(L, 1);
    if (path.empty()) luart::RaiseMessage(L, "FileReadByte path can not be empty");
    auto bytes = n == 1 ? VFile::ReadFile(path) : ReadDecoded(L, path);
    if (!bytes) {
        lua_pushnil(L);
        return 1;
    }
    // Pushed under the native array type, the class that LuaBaseExtend::ArrayReg gives length and
    // IndexAvailable.
    luart::PushObject(L, std::make_shared<luart::ByteArray>(std::move(*bytes)), typeid(luart::NativeArray));
    return 1;
}

// The stride of ReadCEText / WriteCEText: argument `pos` when exactly `pos` arguments are given.
int32_t CEStride(lua_State* L, int pos) {
    // The count must match exactly: for a read with `pos` 2, (path, 5) uses stride 5, while (path,
    // 5, x) and (path) both use the default.
    return lua_gettop(L) == pos ? StrideArg(L, pos) : Encryption::EN_SKIP;
}

std::optional<Bytes> ReadPath(const std::optional<std::string>& path) {
    if (!path || path->empty()) return std::nullopt;
    return VFile::ReadFile(*path);
}

int ReadCETextBody(lua_State* L) {
    if (lua_gettop(L) == 0 || !IsStr(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    const int32_t stride = CEStride(L, 2);
    auto bytes = ReadPath(Str(L, 1));
    // An unreadable file is treated as empty data, so it goes through the same unpacking as an
    // empty one; the CRC form returns nil for it.
    Bytes data = bytes ? std::move(*bytes) : Bytes();
    PushText(L, Encryption::DecompressStr(data, stride));
    return 1;
}

int ReadCETextCRCBody(lua_State* L) {
    if (lua_gettop(L) == 0 || !IsStr(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    const int32_t stride = CEStride(L, 2);
    auto bytes = ReadPath(Str(L, 1));
    if (bytes) bytes = Encryption::Decompress(*bytes, stride);
    // The check also strips the trailer in place, so the text pushed below no longer contains it.
    // Emptiness is tested before stripping, so a text that becomes empty by it still returns "".
    if (!bytes || bytes->empty() || !CRC::CheckAndStripCRC16(*bytes)) {
        lua_pushnil(L);
        return 1;
    }
    PushText(L, DecodeUtf8(*bytes));
    return 1;
}

bool WriteTo(const std::optional<std::string>& path, const Bytes& bytes) {
    if (!path || path->empty()) return false;
    return VFile::WriteFile(*path, bytes);
}

int WriteBody(lua_State* L) {
    const int n = lua_gettop(L);
    if (n < 2) {
        lua_pushboolean(L, 0);
        return 1;
    }
    const std::string path = PathArg(L, 1);
    if (path.empty()) luart::RaiseMessage(L, "FileWrite path can not be empty");
    std::optional<Bytes> bytes = DataArg(L, 2);
    // Must precede packing, because the readers unpack first. Write(path, data, 5, true) adds the
    // trailer and packs with stride 5; ReadText(path, 5, true) undoes both.
    if (bytes && n >= 4 && IsTrue(L, 4)) bytes = CRC::AddCRC16(*bytes);
    // A number packs with that stride, true with stride 0; with other values the bytes are written
    // as they are.
    if (bytes && n >= 3) {
        if (lua_type(L, 3) == LUA_TNUMBER)
            bytes = Encryption::Compress(*bytes, luart::TruncateToInt32(lua_tonumber(L, 3)), 0);
        else if (IsTrue(L, 3))
            bytes = Encryption::Compress(*bytes, 0, 0);
    }
    // If an earlier step gave none, the result is false and the file is not touched.
    lua_pushboolean(L, bytes && VFile::WriteFile(path, *bytes));
    return 1;
}

int WriteByteBody(lua_State* L) {
    // Takes exactly two arguments, the second a byte array; otherwise the pointer is null and the
    // result false.
    auto* bytes = lua_gettop(L) == 2 && IsStr(L, 1) ? luart::ToObjectAs<luart::ByteArray>(L, 2) : nullptr;
    lua_pushboolean(L, bytes && WriteTo(Str(L, 1), bytes->Bytes()));
    return 1;
}

int WriteTextBody(lua_State* L) {
    if (lua_gettop(L) != 2 || !Strings(L, 1, 2)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    // Nil contents throw in Need, so the script gets a warning and no result, whereas a nil path
    // simply gives false.
    lua_pushboolean(L, WriteTo(Str(L, 1), ToBytes(Need(Str(L, 2), "contents"))));
    return 1;
}

// One body serves both writers; the flag decides whether the trailer goes in before packing. Nil
// text throws and comes out as false, because both are registered with OnFail::False.
template <bool WithCrc>
int WriteCETextBody(lua_State* L) {
    if (lua_gettop(L) < 2 || !Strings(L, 1, 2)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    const int32_t stride = CEStride(L, 3);
    Bytes text = ToBytes(Need(Str(L, 2), "str"));
    if constexpr (WithCrc) text = CRC::AddCRC16(text);
    auto packed = Encryption::Compress(text, stride, 0);
    lua_pushboolean(L, packed && WriteTo(Str(L, 1), *packed));
    return 1;
}

int CopyBody(lua_State* L) {
    const int n = lua_gettop(L);
    if (n < 2 || !Strings(L, 1, 2)) return 0;
    // Only the boolean true permits overwriting; with anything else an existing target makes
    // CopyFile throw.
    const bool overwrite = n >= 3 && lua_type(L, 3) == LUA_TBOOLEAN && lua_toboolean(L, 3) != 0;
    CopyFile(Need(Str(L, 1), "sourceFileName"), Need(Str(L, 2), "destFileName"), overwrite);
    return 0;
}

int MoveBody(lua_State* L) {
    if (lua_gettop(L) != 2 || !Strings(L, 1, 2)) return 0;
    MoveFile(Need(Str(L, 1), "sourceFileName"), Need(Str(L, 2), "destFileName"));
    return 0;
}

// One string argument, else nil.
template <class Fn>
int OnePath(lua_State* L, Fn fn) {
    // Nil passes as a string, so each callback receives an optional that may be empty and has to
    // handle it.
    if (lua_gettop(L) != 1 || !IsStr(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    return fn(Str(L, 1));
}

int HasExtensionBody(lua_State* L) {
    return OnePath(L, [L](const std::optional<std::string>& p) {
        lua_pushboolean(L, p && LuaIO::HasExtension(*p));
        return 1;
    });
}

// The path function is a template argument because a Lua function is a plain pointer and cannot
// carry captured state.
template <std::string (*Part)(const std::string&)>
int PathPartBody(lua_State* L) {
    return OnePath(L, [L](const std::optional<std::string>& p) {
        if (p) PushText(L, Part(*p));
        else lua_pushnil(L);
        return 1;
    });
}

int LengthBody(lua_State* L) {
    return OnePath(L, [L](const std::optional<std::string>& p) {
        const int64_t length = p && !p->empty() ? VFile::Length(*p) : 0;
        lua_pushnumber(L, static_cast<lua_Number>(length));
        return 1;
    });
}

int ExistsBody(lua_State* L) {
    // Nil becomes "", which IsFile rejects. A directory gives false too; DirExists is the test for
    // those.
    lua_pushboolean(L, lua_gettop(L) == 1 && IsStr(L, 1) && IsFile(Str(L, 1).value_or("")));
    return 1;
}

int DeleteBody(lua_State* L) {
    if (lua_gettop(L) != 1 || !IsStr(L, 1)) return 0;
    DeleteFile(Need(Str(L, 1), "path"));
    return 0;
}

int DirExistsBody(lua_State* L) {
    lua_pushboolean(L, lua_gettop(L) == 1 && IsStr(L, 1) && IsDir(Str(L, 1).value_or("")));
    return 1;
}

int DirCreateBody(lua_State* L) {
    if (lua_gettop(L) != 1 || !IsStr(L, 1)) return 0;
    CreateDirectory(Need(Str(L, 1), "path"));
    return 0;
}

int DirFilesBody(lua_State* L) {
    const int n = lua_gettop(L);
    if (n == 0 || !IsStr(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    const std::string path = Need(Str(L, 1), "path");
    std::string pattern = "*";
    bool recursive = false;
    if (n >= 2 && lua_type(L, 2) == LUA_TSTRING) {
        pattern = *Str(L, 2);
        // Looked at only when the pattern is a string: DirFiles(path, nil, true) lists the top
        // folder alone.
        if (n >= 3 && lua_type(L, 3) == LUA_TBOOLEAN) recursive = lua_toboolean(L, 3) != 0;
    }
    auto array = std::make_shared<corelib::ValueArray>();
    for (auto& file : ListFiles(path, pattern, recursive)) array->items.emplace_back(std::move(file));
    luart::PushObject(L, std::make_shared<luart::ValueArrayObject>(std::move(array)), typeid(luart::NativeArray));
    return 1;
}

int DirDeleteBody(lua_State* L) {
    const int n = lua_gettop(L);
    if (n < 1 || !IsStr(L, 1)) return 0;
    const bool recursive = n >= 2 && lua_type(L, 2) == LUA_TBOOLEAN && lua_toboolean(L, 2) != 0;
    DeleteDirectory(Need(Str(L, 1), "path"), recursive);
    return 0;
}

int DirMoveBody(lua_State* L) {
    if (lua_gettop(L) < 2 || !Strings(L, 1, 2)) return 0;
    MoveDirectory(Need(Str(L, 1), "sourceDirName"), Need(Str(L, 2), "destDirName"));
    return 0;
}

}  // namespace

// ---- path helpers ----------------------------------------------------------------------------

std::string LuaIO::PathCombine(const std::string& first, const std::string& second) {
    if (second.empty()) return first;
    // A rooted second part replaces the first: "a" with "/b" gives "/b", while "a" or "a/" with
    // "b" gives "a/b".
    if (first.empty() || second.front() == '/') return second;
    if (first.back() == '/') return first + second;
    return first + "/" + second;
}

std::string LuaIO::FileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LuaIO::Extension(const std::string& path) {
    const std::string name = FileName(path);
    const size_t dot = name.rfind('.');
    // Works on the file name, so dots in folders do not count: "a.b/c" and "x." have no extension,
    // "x.tar.gz" has ".gz".
    if (dot == std::string::npos || dot + 1 == name.size()) return {};
    return name.substr(dot);
}

bool LuaIO::HasExtension(const std::string& path) { return !Extension(path).empty(); }

std::string LuaIO::FileNameWithoutExtension(const std::string& path) {
    const std::string name = FileName(path);
    const size_t dot = name.rfind('.');
    // Cuts at the last dot, even a final one: "x.tar.gz" gives "x.tar" and "x." gives "x".
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool LuaIO::WildcardMatch(const std::string& name, const std::string& pattern) {
    // Iterative match with one backtrack point for the last '*'.
    size_t n = 0, p = 0, star = std::string::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // Remembers the star and lets it match nothing at first; `mark` is where the text
            // after it starts.
            star = p++;
            mark = n;
        } else if (star != std::string::npos) {
            // On a mismatch the last star takes one more character and matching resumes behind it.
            // For "ab.txt" and "*.txt", `mark` goes from 0 to 2, where ".txt" fits.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up; after skipping trailing stars the pattern must be too, so "a" does not
    // match "a?".
    return p == pattern.size();
}

// Functions without an OnFail argument return no value after a failure, which a script reads as
// nil. The four CE functions state theirs: nil for the readers, false for the writers.
void LuaIO::Register(luart::LuaState& state) {
    state.BeginModule("File");
    state.RegFunction("PathCombine", Entry<PathCombineBody>);
    state.RegFunction("ReadText", Entry<ReadTextBody>);
    state.RegFunction("ReadByte", Entry<ReadByteBody>);
    state.RegFunction("ReadCEText", Entry<ReadCETextBody, OnFail::Nil>);
    state.RegFunction("ReadCETextCRC", Entry<ReadCETextCRCBody, OnFail::Nil>);
    state.RegFunction("Write", Entry<WriteBody>);
    state.RegFunction("WriteByte", Entry<WriteByteBody>);
    state.RegFunction("WriteText", Entry<WriteTextBody>);
    state.RegFunction("WriteCEText", Entry<WriteCETextBody<false>, OnFail::False>);
    state.RegFunction("WriteCETextCRC", Entry<WriteCETextBody<true>, OnFail::False>);
    state.RegFunction("Copy", Entry<CopyBody>);
    state.RegFunction("Move", Entry<MoveBody>);
    state.RegFunction("HasExtension", Entry<HasExtensionBody>);
    state.RegFunction("Extension", Entry<PathPartBody<&LuaIO::Extension>>);
    state.RegFunction("Name", Entry<PathPartBody<&LuaIO::FileName>>);
    state.RegFunction("NameWithoutExtension", Entry<PathPartBody<&LuaIO::FileNameWithoutExtension>>);
    state.RegFunction("Length", Entry<LengthBody>);
    state.RegFunction("Exists", Entry<ExistsBody>);
    state.RegFunction("Delete", Entry<DeleteBody>);
    state.RegFunction("DirExists", Entry<DirExistsBody>);
    state.RegFunction("DirCreate", Entry<DirCreateBody>);
    state.RegFunction("DirFiles", Entry<DirFilesBody>);
    state.RegFunction("DirDelete", Entry<DirDeleteBody>);
    state.RegFunction("DirMove", Entry<DirMoveBody>);
    state.EndModule();
}

}  // namespace vask
