#pragma once
// The Lua module File: whole-file reads and writes of text and bytes, optionally packed in the
// scramble-and-gzip container with the CRC-16 trailer, copies, moves, deletions, directory
// listings and path splitting. Every function catches whatever fails in it, logs the text as a
// warning and returns no result (ReadCEText/ReadCETextCRC nil, WriteCEText/WriteCETextCRC
// false); no File function lets a Lua error reach the script. The module keeps no state.

#include <optional>
#include <string>

namespace luart {
class LuaState;
}

namespace vask {

class LuaIO {
public:
    // Opens the global table File with its 24 functions (main state only).
    static void Register(luart::LuaState& state);

    // Path helpers with the rules the scripts see ('/' separates directories).
    static std::string PathCombine(const std::string& first, const std::string& second);
    static std::string Extension(const std::string& path);
    static std::string FileName(const std::string& path);
    static std::string FileNameWithoutExtension(const std::string& path);
    static bool HasExtension(const std::string& path);
    // Whether a file name matches a pattern of '*' and '?'.
    static bool WildcardMatch(const std::string& name, const std::string& pattern);
};

}  // namespace vask
