/*
 * Answers calls to a modelled Java class from one table that pairs each method name with a neutral
 * answer and a function. Install wraps every row of the table and hands the set to JavaBridge, so
 * a call arriving there first looks for a script and then runs the row's function, which checks
 * its arguments. Functions and the public setters and getters share a single Model behind one
 * mutex. That mutex is not recursive: StreamRoot and MemoryString take it themselves and must be
 * called without it, while Persist must be called with it held.
 */
#include "platform/device/AndroidTool.h"

#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/device/JavaModel.h"
#include "platform/device/MachineFacts.h"
#include "platform/device/PersistStore.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"

namespace device {

namespace fs = std::filesystem;
using torvex::Application;

namespace {

using model::Args;
using model::SignatureError;

struct Model {
    // Held for every access to the fields below except scripts, which is reached without it.
    std::mutex mutex;
    model::Scripts scripts;
    std::function<std::string()> memorySource;
    int32_t versionCode = 1;
    // Kept across Restart, like the scripts, the memory source and the version code; the fields
    // further down are dropped there.
    std::map<std::string, std::string> appMeta, activityMeta;
    // What a run holds.
    std::string clipText, clipTip;
    std::vector<std::string> installs;
    // Empty means that no path was set, and StreamRoot then falls back to the packaged files
    // folder.
    std::string streamPath;
    // Null until Persist first needs it, and null again after Restart, which makes the next use
    // build a new store on the same path.
    std::unique_ptr<PersistStore> persist;
};

// Allocated once and never deleted, so registered methods can still reach it while static objects
// are being destroyed at exit.
Model& M() {
    static Model* m = new Model();
    return *m;
}

const std::string& ClassName() {
    static const std::string* name = new std::string(AndroidTool::kClassName);
    return *name;
}

void Arity(const std::string& method, const Args& a, size_t n) { model::Arity(ClassName(), method, a, n); }

template <typename T>
T Arg(const std::string& method, const Args& a, size_t i, const char* javaType) {
    return model::Arg<T>(ClassName(), method, a, i, javaType);
}

std::optional<std::string> StrArg(const std::string& method, const Args& a, size_t i) {
    return model::StrArg(ClassName(), method, a, i);
}

// For arguments that may not be null. The exception thrown here ends in MethodOf, which logs it
// and gives the neutral value, so a null name never reaches a lookup or a path.
std::string NameArg(const std::string& method, const Args& a, size_t i) {
    auto s = StrArg(method, a, i);
    if (!s) throw std::invalid_argument("null name");
    return *s;
}

// Limits only the upper side, so 3000000000 becomes 2147483647; LengthOf has already raised
// negative values to 0.
int32_t ClampInt(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

// Joins total, available and resident memory with commas, for example "8000,3000,200". An
// unreadable status file only turns the last number into 0, but without meminfo there is nothing
// to report, so that throws and GetMemoryInfo answers "".
std::string DefaultMemoryString() {
    auto meminfo = machine::ReadText("/proc/meminfo");
    if (!meminfo) throw std::runtime_error("/proc/meminfo cannot be read");
    machine::MemInfo mi = machine::ParseMemInfo(*meminfo);
    auto status = machine::ReadText("/proc/self/status");
    int64_t rss = status ? machine::ParseResident(*status) : 0;
    return std::to_string(mi.total) + "," + std::to_string(mi.available) + "," + std::to_string(rss);
}

std::string MemoryString() {
    std::function<std::string()> source;
    {
        // The source is copied under the lock and run after it is released, so a source that calls
        // back into AndroidTool does not deadlock.
        std::lock_guard lock(M().mutex);
        source = M().memorySource;
    }
    return source ? source() : DefaultMemoryString();
}

std::string StreamRoot() {
    std::lock_guard lock(M().mutex);
    return M().streamPath.empty() ? Application::packagedFilesPath() : M().streamPath;
}

// A packaged file by relative name; a name that leaves its folder is refused.
std::optional<std::string> Contained(const std::string& root, const std::string& name, const char* method) {
    // The check has to come before the join, because the path operator drops the root when the
    // right side is absolute: "/data" / "/etc" gives "/etc".
    if (!machine::IsContainedName(name)) {
        torvex::Log::Warning(std::string("AndroidTool.") + method + ": refused the name \"" + name + "\"");
        return std::nullopt;
    }
    return (fs::path(root) / name).string();
}

// A refused name and a negative size both give 0, so the caller cannot tell them from an empty
// file.
int32_t LengthOf(const std::optional<std::string>& path) { return path ? ClampInt(std::max<int64_t>(machine::FileSize(*path), 0)) : 0; }

JavaValue BytesOf(const std::optional<std::string>& path) {
    // Null stands for a refused name as well as for a failed read; an empty file that could be
    // read gives an empty array instead.
    if (!path) return nullptr;
    auto bytes = machine::ReadBytes(*path);
    if (!bytes) return nullptr;
    return std::move(*bytes);
}

PersistStore& Persist() {
    // Called with the model's lock held.
    if (!M().persist)
        M().persist = std::make_unique<PersistStore>((fs::path(Application::persistentDataPath()) / AndroidTool::kPersistFile).string());
    return *M().persist;
}

template <typename T>
JavaValue GetPersist(const std::string& method, const Args& a, T neutral) {
    Arity(method, a, 1);
    std::string name = NameArg(method, a, 0);
    std::lock_guard lock(M().mutex);
    // The lock stays held until the value behind this pointer has been copied into the result.
    const PersistStore::Value* v = Persist().Find(name);
    if (!v) return neutral;
    // The stored type must match exactly and nothing is widened: after SetPersistInt("a", 5),
    // GetPersistLong("a") logs a warning and answers 0, while GetPersistInt("a") answers 5.
    if (const T* x = std::get_if<T>(v)) return *x;
    torvex::Log::Warning("AndroidTool." + method + ": \"" + name + "\" holds a value of another type");
    return neutral;
}

template <typename T>
JavaValue SetPersist(const std::string& method, const Args& a, const char* javaType) {
    Arity(method, a, 2);
    std::string name = NameArg(method, a, 0);
    PersistStore::Value value;
    if constexpr (std::is_same_v<T, std::string>) {
        auto s = StrArg(method, a, 1);
        // Storing null is a failure, not a removal: the exception makes SetPersistString answer
        // false and leaves the old value in place.
        if (!s) throw std::invalid_argument("null value");
        value = *s;
    } else {
        value = Arg<T>(method, a, 1, javaType);
    }
    // Arguments are checked before this point, so a bad call neither takes the lock nor creates
    // the store.
    std::lock_guard lock(M().mutex);
    return Persist().Set(name, std::move(value));
}

struct Entry {
    const char* name;
    // Must hold the same Java type as a normal answer, or null where the method may answer null,
    // because Unbox accepts only the exact type.
    JavaValue neutral;
    std::function<JavaValue(const std::string&, const Args&)> body;
};

// The value is computed by the caller before the argument count is checked here, so a call with
// surplus arguments still does that work before it fails.
JavaValue NoArgs(const std::string& m, const Args& a, JavaValue v) {
    Arity(m, a, 0);
    return v;
}

// The order of the add calls is the order MethodNames reports. A new method needs only a row here,
// since Install and MethodNames both read the table.
std::vector<Entry> Entries() {
    std::vector<Entry> e;
    auto add = [&](const char* n, JavaValue neutral, std::function<JavaValue(const std::string&, const Args&)> f) {
        e.push_back(Entry{n, std::move(neutral), std::move(f)});
    };
    const JavaValue empty = std::string();
    add("GetBundleIdentifier", empty, [](auto& m, auto& a) { return NoArgs(m, a, "org.vask." + Application::gameName()); });
    add("GetVersionName", empty, [](auto& m, auto& a) { return NoArgs(m, a, Application::version()); });
    add("GetVersionCode", int32_t{0}, [](auto& m, auto& a) {
        std::lock_guard lock(M().mutex);
        return NoArgs(m, a, M().versionCode);
    });
    // Makes one lookup function for either metadata table; the member pointer picks the map at
    // call time. An unknown key answers null without a log entry, unlike a null key, which counts
    // as a failure.
    auto meta = [](std::map<std::string, std::string> Model::*table) {
        return [table](const std::string& m, const Args& a) -> JavaValue {
            Arity(m, a, 1);
            std::string key = NameArg(m, a, 0);
            std::lock_guard lock(M().mutex);
            auto it = (M().*table).find(key);
            if (it == (M().*table).end()) return nullptr;
            return it->second;
        };
    };
    add("GetApplicationMetaData", nullptr, meta(&Model::appMeta));
    add("GetActivityMetaData", nullptr, meta(&Model::activityMeta));
    add("GetDownloadPath", empty, [](auto& m, auto& a) { return NoArgs(m, a, machine::DownloadPath()); });
    add("GetCountryCode", empty, [](auto& m, auto& a) { return NoArgs(m, a, machine::CountryCode()); });
    add("GetLanguage", empty, [](auto& m, auto& a) { return NoArgs(m, a, machine::Language()); });
    add("GetDeviceId", empty, [](auto& m, auto& a) { return NoArgs(m, a, machine::DeviceId()); });
    add("GetPhoneNum", empty, [](auto& m, auto& a) { return NoArgs(m, a, std::string()); });
    add("GetWifiEnabled", false, [](auto& m, auto& a) { return NoArgs(m, a, machine::WifiEnabled()); });
    add("GetBatteryLevel", int32_t{0}, [](auto& m, auto& a) { return NoArgs(m, a, machine::BatteryLevel()); });
    // The neutral value is a Long zero on purpose: an Integer zero would make CallStatic<int64_t>
    // throw a ClassCastException rather than return 0.
    add("GetSystemAvailableMemory", int64_t{0}, [](auto& m, auto& a) -> JavaValue {
        Arity(m, a, 0);
        auto meminfo = machine::ReadText("/proc/meminfo");
        if (!meminfo) throw std::runtime_error("/proc/meminfo cannot be read");
        return machine::ParseMemInfo(*meminfo).available;
    });
    add("GetMemoryInfo", empty, [](auto& m, auto& a) { return NoArgs(m, a, MemoryString()); });
    add("InstallAPK", nullptr, [](auto& m, auto& a) -> JavaValue {
        Arity(m, a, 1);
        std::string path = NameArg(m, a, 0);
        torvex::Log::Info("AndroidTool.InstallAPK: " + path);
        std::lock_guard lock(M().mutex);
        // The path is only recorded for installedPackages; nothing is installed and the file need
        // not exist.
        M().installs.push_back(path);
        return nullptr;
    });
    add("CopyToClipboard", nullptr, [](auto& m, auto& a) -> JavaValue {
        Arity(m, a, 2);
        auto txt = StrArg(m, a, 0);
        auto tip = StrArg(m, a, 1);
        std::lock_guard lock(M().mutex);
        // Null text or tip is stored as "", so clipboardText cannot distinguish null from an empty
        // copy.
        M().clipText = txt.value_or("");
        M().clipTip = tip.value_or("");
        return nullptr;
    });
    add("GetAssetsDataLength", int32_t{0}, [](auto& m, auto& a) -> JavaValue {
        Arity(m, a, 1);
        return LengthOf(Contained(Application::packagedFilesPath(), NameArg(m, a, 0), "GetAssetsDataLength"));
    });
    add("GetAssetsData", nullptr, [](auto& m, auto& a) {
        Arity(m, a, 1);
        return BytesOf(Contained(Application::packagedFilesPath(), NameArg(m, a, 0), "GetAssetsData"));
    });
    add("GetFileLength", int32_t{0}, [](auto& m, auto& a) -> JavaValue {
        Arity(m, a, 1);
        // The argument is used as a path as it stands, with no root joined, unlike the asset
        // methods around it.
        return LengthOf(NameArg(m, a, 0));
    });
    add("GetFileData", nullptr, [](auto& m, auto& a) {
        Arity(m, a, 1);
        return BytesOf(NameArg(m, a, 0));
    });
    add("SetStreamAssetPath", nullptr, [](auto& m, auto& a) -> JavaValue {
        Arity(m, a, 1);
        auto path = StrArg(m, a, 0);
        std::lock_guard lock(M().mutex);
        // Null or "" brings back the default folder, since StreamRoot treats an empty path as
        // unset.
        M().streamPath = path.value_or("");
        return nullptr;
    });
    add("GetStreamAssetLength", int32_t{0}, [](auto& m, auto& a) -> JavaValue {
        Arity(m, a, 1);
        return LengthOf(Contained(StreamRoot(), NameArg(m, a, 0), "GetStreamAssetLength"));
    });
    add("LoadStreamAsset", nullptr, [](auto& m, auto& a) {
        Arity(m, a, 1);
        return BytesOf(Contained(StreamRoot(), NameArg(m, a, 0), "LoadStreamAsset"));
    });
    add("GetPersistString", empty, [](auto& m, auto& a) { return GetPersist<std::string>(m, a, std::string()); });
    add("GetPersistInt", int32_t{0}, [](auto& m, auto& a) { return GetPersist<int32_t>(m, a, 0); });
    add("GetPersistLong", int64_t{0}, [](auto& m, auto& a) { return GetPersist<int64_t>(m, a, 0); });
    add("GetPersistFloat", 0.0f, [](auto& m, auto& a) { return GetPersist<float>(m, a, 0.0f); });
    add("SetPersistString", false, [](auto& m, auto& a) { return SetPersist<std::string>(m, a, "java.lang.String"); });
    add("SetPersistInt", false, [](auto& m, auto& a) { return SetPersist<int32_t>(m, a, "java.lang.Integer"); });
    add("SetPersistLong", false, [](auto& m, auto& a) { return SetPersist<int64_t>(m, a, "java.lang.Long"); });
    add("SetPersistFloat", false, [](auto& m, auto& a) { return SetPersist<float>(m, a, "java.lang.Float"); });
    return e;
}

const std::vector<Entry>& Table() {
    // Built once and never changed or freed, which matters because the functions from MethodOf
    // keep references to its rows.
    static const std::vector<Entry>* t = new std::vector<Entry>(Entries());
    return *t;
}

// A method: the script when there is one, else the model's own answer, whose failures are
// logged and answered with the neutral value.
StaticMethod MethodOf(const Entry& e) {
    std::string name = e.name;
    return [name, &e](const Args& args) -> JavaValue {
        // Looked up on every call, so a script set or cleared later takes effect without a new
        // Install. It runs outside the try block, which lets a scripted failure reach the caller.
        if (StaticMethod script = M().scripts.Find(name)) return script(args);
        try {
            return e.body(name, args);
        } catch (const SignatureError&) {
            // A call with the wrong signature reaches the caller instead of becoming a neutral
            // value. This handler must stay ahead of the broader ones, since the first match wins.
            throw;
        } catch (const std::exception& ex) {
            torvex::Log::Error("AndroidTool." + name + " failed: " + ex.what());
        } catch (...) {
            torvex::Log::Error("AndroidTool." + name + " failed");
        }
        return e.neutral;
    };
}

}  // namespace

// Gives the names in table order, whereas the map built in Install sorts them.
const std::vector<std::string>& AndroidTool::MethodNames() {
    static const std::vector<std::string>* names = [] {
        auto* v = new std::vector<std::string>();
        for (const Entry& e : Table()) v->push_back(e.name);
        return v;
    }();
    return *names;
}

void AndroidTool::Install() {
    std::map<std::string, StaticMethod> methods;
    // A name listed twice in the table would keep only its last row. Registering replaces the
    // whole class, so Install can be repeated.
    for (const Entry& e : Table()) methods[e.name] = MethodOf(e);
    JavaBridge::RegisterClass(kClassName, std::move(methods));
}

void AndroidTool::Uninstall() { JavaBridge::UnregisterClass(kClassName); }

void AndroidTool::Restart() {
    {
        // Released before Install runs, so the model's lock is never held while the bridge takes
        // its own.
        std::lock_guard lock(M().mutex);
        M().clipText.clear();
        M().clipTip.clear();
        M().installs.clear();
        M().streamPath.clear();
        M().persist.reset();
    }
    Install();
}

// The name is not compared with the table, and a script for a name without a row is never reached,
// because the bridge finds no such method.
void AndroidTool::Script(const std::string& method, StaticMethod fn) { M().scripts.Set(method, std::move(fn)); }

void AndroidTool::ScriptAnswer(const std::string& method, JavaValue answer) {
    M().scripts.Answer(method, std::move(answer));
}

void AndroidTool::ScriptFailure(const std::string& method, std::string message) {
    M().scripts.Failure(method, std::move(message));
}

void AndroidTool::ClearScript(const std::string& method) { M().scripts.Clear(method); }

void AndroidTool::ClearScripts() { M().scripts.ClearAll(); }

void AndroidTool::SetMemorySource(std::function<std::string()> source) {
    std::lock_guard lock(M().mutex);
    M().memorySource = std::move(source);
}

void AndroidTool::SetVersionCode(int32_t code) {
    std::lock_guard lock(M().mutex);
    M().versionCode = code;
}

void AndroidTool::SetAppMetaData(const std::string& key, const std::string& value) {
    std::lock_guard lock(M().mutex);
    M().appMeta[key] = value;
}

void AndroidTool::SetActivityMetaData(const std::string& key, const std::string& value) {
    std::lock_guard lock(M().mutex);
    M().activityMeta[key] = value;
}

std::string AndroidTool::clipboardText() {
    std::lock_guard lock(M().mutex);
    return M().clipText;
}

std::string AndroidTool::clipboardTip() {
    std::lock_guard lock(M().mutex);
    return M().clipTip;
}

std::vector<std::string> AndroidTool::installedPackages() {
    std::lock_guard lock(M().mutex);
    return M().installs;
}

// Reports the folder in effect, so it gives the packaged files path when none was set.
std::string AndroidTool::streamAssetPath() { return StreamRoot(); }

std::string AndroidTool::persistFilePath() {
    // Needed by Persist, which may create the store just to answer this.
    std::lock_guard lock(M().mutex);
    return Persist().path();
}

}  // namespace device
