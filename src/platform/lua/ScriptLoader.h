#pragma once
// The script loader every chunk load by name goes through: the process-wide singleton, an
// ordered list of "?" search-path patterns and the ReadFile hook the host overrides.
// Callable from any thread; the loader keeps no state between calls.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace luart {

using Bytes = std::vector<uint8_t>;

class ScriptLoader : public std::enable_shared_from_this<ScriptLoader> {
public:
    virtual ~ScriptLoader() = default;

    // Makes `loader` the singleton in place of any earlier one and returns it.
    static std::shared_ptr<ScriptLoader> Install(std::shared_ptr<ScriptLoader> loader);
    // The singleton; a plain file loader is installed on first use.
    static std::shared_ptr<ScriptLoader> Instance();
    // The singleton, or null when none is installed.
    static std::shared_ptr<ScriptLoader> Current();

    // Drops the singleton (when it is this loader) and clears the search paths.
    virtual void Dispose();

    // The chunk bytes of `fileName`, or none. The default reads the file FindFile names.
    virtual std::optional<Bytes> ReadFile(const std::string& fileName);

    // The first file the search paths give for `fileName`, or "" when none exists. A rooted
    // name is used unchanged (".lua" appended when missing); otherwise a trailing ".lua" is
    // dropped and each pattern's "?" is replaced by the name.
    std::string FindFile(const std::string& fileName) const;

    // "\n\tno file '<path>'" for every path tried for `fileName`.
    std::string SearchedPaths(const std::string& fileName) const;

    // Appends one pattern (backslashes become slashes; duplicates are kept once).
    void AddSearchPath(std::string pattern);
    // Appends the entries of a Lua path text (";"-separated, empty entries skipped).
    void AddLuaPath(const std::string& luaPath);
    std::vector<std::string> SearchPaths() const;
    void ClearSearchPaths();

    // The name `require` asks for: dots become slashes.
    static std::string ModuleFileName(const std::string& moduleName);

protected:
    ScriptLoader() = default;

private:
    std::vector<std::string> Candidates(const std::string& fileName) const;

    mutable std::mutex mutex_;
    std::vector<std::string> paths_;
};

// A loader with no overrides: reads files from the search paths.
class FileScriptLoader : public ScriptLoader {
public:
    static std::shared_ptr<FileScriptLoader> Create();
};

// Reads a whole file; none when it cannot be opened.
std::optional<Bytes> ReadWholeFile(const std::string& path);

}  // namespace luart
