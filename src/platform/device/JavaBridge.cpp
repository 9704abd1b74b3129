/*
 * Keeps a process-wide registry of named classes, a call log and counts of open handles, all
 * behind one mutex. JavaClass is the caller's side: it takes a counted handle when built, sends
 * calls through JavaBridge::CallStatic while open, and gives the handle back once. A class must be
 * registered before a handle to it can be opened, but an open handle does not keep it registered.
 */
#include "platform/device/JavaBridge.h"

#include <mutex>

namespace device {

namespace {

struct Registry {
    std::mutex mutex;
    // Tables are shared and constant, so a call in progress keeps its own table alive while
    // another thread replaces or removes the class.
    std::map<std::string, std::shared_ptr<const std::map<std::string, StaticMethod>>> classes;
    std::vector<JavaCall> calls;
    // A name with no open handles has no entry, so counts stored here are above 0.
    std::map<std::string, int> openHandles;
    std::map<std::string, std::string> openFailures;
};

Registry& R() {
    static Registry* r = new Registry();
    return *r;
}

}  // namespace

const char* JavaTypeName(const JavaValue& v) {
    // Indexed by the variant's alternative, so the order must follow the types in JavaValue; an
    // int32_t has index 2 and gives "java.lang.Integer".
    static const char* const names[] = {"null",           "java.lang.Boolean", "java.lang.Integer", "java.lang.Long",
                                        "java.lang.Float", "java.lang.String",  "byte[]"};
    return names[v.index()];
}

namespace detail {
void ThrowResultMismatch(const std::string& method, const JavaValue& got, const char* wanted) {
    throw JavaException("java.lang.ClassCastException: " + method + " returned " + JavaTypeName(got) +
                        ", expected " + wanted);
}
}  // namespace detail

void JavaBridge::RegisterClass(const std::string& name, std::map<std::string, StaticMethod> methods) {
    auto table = std::make_shared<const std::map<std::string, StaticMethod>>(std::move(methods));
    std::lock_guard lock(R().mutex);
    R().classes[name] = std::move(table);
}

void JavaBridge::UnregisterClass(const std::string& name) {
    std::lock_guard lock(R().mutex);
    // Handles already open stay counted, but calls through them now throw NoClassDefFoundError.
    R().classes.erase(name);
}

bool JavaBridge::HasClass(const std::string& name) {
    std::lock_guard lock(R().mutex);
    return R().classes.count(name) != 0;
}

JavaValue JavaBridge::CallStatic(const std::string& className, const std::string& method,
                                 std::vector<JavaValue> args) {
    std::shared_ptr<const std::map<std::string, StaticMethod>> table;
    {
        std::lock_guard lock(R().mutex);
        // Logged before the lookup, so calls to missing classes or methods appear too. The
        // arguments are copied because the method still needs them.
        R().calls.push_back(JavaCall{className, method, args});
        auto it = R().classes.find(className);
        if (it != R().classes.end()) table = it->second;
    }
    if (!table) throw JavaException("java.lang.NoClassDefFoundError: " + className);
    auto m = table->find(method);
    if (m == table->end()) throw JavaException("java.lang.NoSuchMethodError: " + className + "." + method);
    // Runs outside the lock: a method may itself call across the bridge.
    return m->second(args);
}

std::vector<JavaCall> JavaBridge::Calls() {
    std::lock_guard lock(R().mutex);
    return R().calls;
}

void JavaBridge::ClearCalls() {
    std::lock_guard lock(R().mutex);
    R().calls.clear();
}

void JavaBridge::Reset() {
    std::lock_guard lock(R().mutex);
    R().classes.clear();
    R().calls.clear();
    R().openHandles.clear();
    R().openFailures.clear();
}

void JavaBridge::OpenHandle(const std::string& name) {
    std::lock_guard lock(R().mutex);
    // Checked first, so a forced failure also applies to a registered class. Both throws come
    // before the count changes.
    if (auto f = R().openFailures.find(name); f != R().openFailures.end()) throw JavaException(f->second);
    if (!R().classes.count(name)) throw JavaException("java.lang.ClassNotFoundException: " + name);
    ++R().openHandles[name];
}

void JavaBridge::CloseHandle(const std::string& name) {
    std::lock_guard lock(R().mutex);
    auto it = R().openHandles.find(name);
    // Closing an unknown name does nothing, which covers handles that outlive a Reset.
    if (it == R().openHandles.end()) return;
    // With two handles open, the first close leaves 1 and the second removes the entry.
    if (--it->second <= 0) R().openHandles.erase(it);
}

int JavaBridge::OpenHandles(const std::string& name) {
    std::lock_guard lock(R().mutex);
    auto it = R().openHandles.find(name);
    return it == R().openHandles.end() ? 0 : it->second;
}

void JavaBridge::FailOpen(const std::string& name, std::string message) {
    std::lock_guard lock(R().mutex);
    R().openFailures[name] = std::move(message);
}

void JavaBridge::ClearOpenFailure(const std::string& name) {
    std::lock_guard lock(R().mutex);
    R().openFailures.erase(name);
}

JavaClass::JavaClass(std::string name) : name_(std::move(name)) {
    // If this throws, the object was never built and its destructor does not run, so no handle is
    // closed that was not opened.
    JavaBridge::OpenHandle(name_);
    open_ = true;
}

JavaClass::~JavaClass() { Close(); }

JavaClass::JavaClass(JavaClass&& other) noexcept : name_(std::move(other.name_)), open_(other.open_) {
    // Ownership moves with the flag; otherwise both objects would close the same handle.
    other.open_ = false;
}

JavaClass& JavaClass::operator=(JavaClass&& other) noexcept {
    if (this != &other) {
        // The handle held so far is given back before its name is overwritten, as CloseHandle
        // needs that name.
        Close();
        name_ = std::move(other.name_);
        open_ = other.open_;
        other.open_ = false;
    }
    return *this;
}

void JavaClass::Close() noexcept {
    if (!open_) return;
    // Cleared first, so a later Close or the destructor does not lower the count again.
    open_ = false;
    JavaBridge::CloseHandle(name_);
}

void JavaClass::ThrowClosed() const { throw JavaException("java.lang.IllegalStateException: the handle of " + name_ + " is closed"); }

}  // namespace device
