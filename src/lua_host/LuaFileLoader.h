#pragma once
// The script loader of every chunk loaded by name: the script's key (the MD5 of its slash path
// without extension) is looked up among the downloaded data files, then the packaged data,
// and only then is the plain name searched on the search paths. Every store holds the
// scramble-and-gzip container; the chunk comes out unpacked. Callable from any thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/lua/ScriptLoader.h"

namespace vask {

class LuaFileLoader : public luart::ScriptLoader {
public:
    // Makes a LuaFileLoader the runtime's loader unless it already is one.
    static void Create();

    // The unpacked chunk, or none (the runtime then reports "cannot open ...").
    std::optional<luart::Bytes> ReadFile(const std::string& fileName) override;

    // The key of a script name: "ui/main.lua", "ui/main" and "ui\main.lua" give the MD5 of
    // "ui/main".
    static std::string ScriptKey(const std::string& fileName);

private:
    LuaFileLoader() = default;
    std::optional<luart::Bytes> ReadPackaged(const std::string& fileName, const std::string& key);
    std::optional<luart::Bytes> ReadSearchPaths(const std::string& fileName);
};

}  // namespace vask
