/*
 * Finds and reads scripts by name through a process-wide loader that can be replaced. ReadFile
 * asks FindFile, which takes the first candidate path that opens; SearchedPaths formats the same
 * candidates, so error texts match the real search order. One mutex guards the singleton and
 * another each loader's patterns. Neither is held while files are opened.
 */
#include "platform/lua/ScriptLoader.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace luart {

namespace {

std::mutex& SingletonMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<ScriptLoader>& Singleton() {
    static std::shared_ptr<ScriptLoader> loader;
    return loader;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    // The size test comes first because the unsigned subtraction would wrap for a shorter string.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Accepts "/x" and "C:/x". Candidates turns backslashes into slashes beforehand, so "\x" counts as
// well.
bool IsRooted(const std::string& name) {
    return !name.empty() && (name[0] == '/' || (name.size() > 1 && name[1] == ':'));
}

bool FileExists(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in.good();
}

}  // namespace

std::shared_ptr<ScriptLoader> ScriptLoader::Install(std::shared_ptr<ScriptLoader> loader) {
    std::lock_guard lock(SingletonMutex());
    Singleton() = loader;
    return loader;
}

std::shared_ptr<ScriptLoader> ScriptLoader::Instance() {
    {
        std::lock_guard lock(SingletonMutex());
        if (Singleton()) return Singleton();
    }
    // Created outside the lock, so two threads may both get here; the second test keeps whichever
    // loader was stored first, and both callers receive that one.
    auto created = FileScriptLoader::Create();
    std::lock_guard lock(SingletonMutex());
    if (!Singleton()) Singleton() = created;
    return Singleton();
}

std::shared_ptr<ScriptLoader> ScriptLoader::Current() {
    std::lock_guard lock(SingletonMutex());
    return Singleton();
}

void ScriptLoader::Dispose() {
    {
        std::lock_guard lock(SingletonMutex());
        // A loader that has already been replaced must not remove its successor.
        if (Singleton().get() == this) Singleton().reset();
    }
    ClearSearchPaths();
}

std::optional<Bytes> ScriptLoader::ReadFile(const std::string& fileName) {
    std::string path = FindFile(fileName);
    if (path.empty()) return std::nullopt;
    return ReadWholeFile(path);
}

// With the pattern "scripts/?.lua", the name "ui\menu.lua" becomes "ui/menu" and gives
// "scripts/ui/menu.lua". The rooted name "/a/b" gives just "/a/b.lua" and ignores the patterns.
std::vector<std::string> ScriptLoader::Candidates(const std::string& fileName) const {
    std::vector<std::string> out;
    std::string name = fileName;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (IsRooted(name)) {
        out.push_back(EndsWith(name, ".lua") ? name : name + ".lua");
        return out;
    }
    if (EndsWith(name, ".lua")) name.resize(name.size() - 4);
    std::lock_guard lock(mutex_);
    for (const std::string& pattern : paths_) {
        std::string path;
        // Built into a separate string, so a "?" inside the name is not replaced in turn. A
        // pattern without "?" yields itself.
        for (char c : pattern) {
            if (c == '?') path += name;
            else path += c;
        }
        out.push_back(std::move(path));
    }
    return out;
}

std::string ScriptLoader::FindFile(const std::string& fileName) const {
    if (fileName.empty()) return {};
    for (const std::string& path : Candidates(fileName)) {
        if (FileExists(path)) return path;
    }
    return {};
}

std::string ScriptLoader::SearchedPaths(const std::string& fileName) const {
    std::string out;
    for (const std::string& path : Candidates(fileName)) out += "\n\tno file '" + path + "'";
    return out;
}

void ScriptLoader::AddSearchPath(std::string pattern) {
    std::replace(pattern.begin(), pattern.end(), '\\', '/');
    if (pattern.empty()) return;
    std::lock_guard lock(mutex_);
    // A repeated pattern keeps its earlier place, and so its priority in the search.
    if (std::find(paths_.begin(), paths_.end(), pattern) == paths_.end()) paths_.push_back(std::move(pattern));
}

// For "a/?.lua;;b/?.lua" the ranges are 0-7, 8-8 and 9-16; the middle one is empty and skipped,
// and start then reaches 17 and ends the loop.
void ScriptLoader::AddLuaPath(const std::string& luaPath) {
    size_t start = 0;
    while (start <= luaPath.size()) {
        size_t end = luaPath.find(';', start);
        if (end == std::string::npos) end = luaPath.size();
        if (end > start) AddSearchPath(luaPath.substr(start, end - start));
        start = end + 1;
    }
}

std::vector<std::string> ScriptLoader::SearchPaths() const {
    std::lock_guard lock(mutex_);
    return paths_;
}

void ScriptLoader::ClearSearchPaths() {
    std::lock_guard lock(mutex_);
    paths_.clear();
}

std::string ScriptLoader::ModuleFileName(const std::string& moduleName) {
    std::string name = moduleName;
    // Every dot is replaced, so "ui.menu" gives "ui/menu" but "menu.lua" gives "menu/lua".
    std::replace(name.begin(), name.end(), '.', '/');
    return name;
}

std::shared_ptr<FileScriptLoader> FileScriptLoader::Create() {
    struct Made : FileScriptLoader {};
    return std::make_shared<Made>();
}

std::optional<Bytes> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // An empty file gives empty bytes, which callers can tell from the nullopt of a file that did
    // not open.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace luart
