#pragma once
// The bridge to Android-side Java classes, as an in-process model: classes are registered by
// name with one function per static method; every call is logged with its boxed arguments.
// Class handles are opened and closed by name and counted, so tests see handles left open.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace device {

// A boxed Java value: null, Boolean, Integer, Long, Float, String, byte[].
using JavaValue = std::variant<std::nullptr_t, bool, int32_t, int64_t, float, std::string, std::vector<uint8_t>>;

// Name of the Java type of a value ("null", "java.lang.Integer", ...).
const char* JavaTypeName(const JavaValue& v);

// A failure on the Java side: an exception thrown there, a missing class or method.
class JavaException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct JavaCall {
    std::string className;
    std::string method;
    std::vector<JavaValue> args;
};

using StaticMethod = std::function<JavaValue(const std::vector<JavaValue>& args)>;

class JavaBridge {
public:
    // Registers (or replaces) a class with its static methods.
    static void RegisterClass(const std::string& name, std::map<std::string, StaticMethod> methods);
    static void UnregisterClass(const std::string& name);
    static bool HasClass(const std::string& name);

    // Logs the call, then runs the method. A missing class or method throws JavaException.
    static JavaValue CallStatic(const std::string& className, const std::string& method,
                                std::vector<JavaValue> args);

    // The call log, oldest first.
    static std::vector<JavaCall> Calls();
    static void ClearCalls();
    // Drops every class, the log, the handle counts and the open failures.
    static void Reset();

    // Class handles: opening counts one more open handle of the class; an unknown class, or one
    // whose opening is made to fail, throws JavaException and counts nothing.
    static void OpenHandle(const std::string& name);
    static void CloseHandle(const std::string& name);
    static int OpenHandles(const std::string& name);
    // Every later opening of `name` throws JavaException(message) until cleared.
    static void FailOpen(const std::string& name, std::string message);
    static void ClearOpenFailure(const std::string& name);
};

namespace detail {
inline JavaValue Box(const std::string& s) { return s; }
inline JavaValue Box(const char* s) { return s ? JavaValue(std::string(s)) : JavaValue(nullptr); }
inline JavaValue Box(const std::optional<std::string>& s) { return s ? JavaValue(*s) : JavaValue(nullptr); }
inline JavaValue Box(std::nullptr_t) { return nullptr; }
inline JavaValue Box(bool v) { return v; }
inline JavaValue Box(int32_t v) { return v; }
inline JavaValue Box(int64_t v) { return v; }
inline JavaValue Box(float v) { return v; }

[[noreturn]] void ThrowResultMismatch(const std::string& method, const JavaValue& got, const char* wanted);

template <typename R>
R Unbox(const std::string& method, JavaValue&& v) {
    if constexpr (std::is_void_v<R>) {
        (void)method;
        (void)v;
    } else if constexpr (std::is_same_v<R, std::optional<std::string>>) {
        if (std::holds_alternative<std::nullptr_t>(v)) return std::nullopt;
        if (auto* s = std::get_if<std::string>(&v)) return std::move(*s);
        ThrowResultMismatch(method, v, "java.lang.String");
    } else if constexpr (std::is_same_v<R, std::optional<std::vector<uint8_t>>>) {
        if (std::holds_alternative<std::nullptr_t>(v)) return std::nullopt;
        if (auto* b = std::get_if<std::vector<uint8_t>>(&v)) return std::move(*b);
        ThrowResultMismatch(method, v, "byte[]");
    } else {
        static_assert(std::is_same_v<R, bool> || std::is_same_v<R, int32_t> || std::is_same_v<R, int64_t> ||
                          std::is_same_v<R, float>,
                      "unsupported Java result type");
        if (auto* x = std::get_if<R>(&v)) return *x;
        ThrowResultMismatch(method, v, std::is_same_v<R, bool>      ? "boolean"
                                       : std::is_same_v<R, int32_t> ? "int"
                                       : std::is_same_v<R, int64_t> ? "long"
                                                                    : "float");
    }
}
}  // namespace detail

// An opened Java class; the handle is closed by Close() or when it goes.
class JavaClass {
public:
    // Throws JavaException ("java.lang.ClassNotFoundException: <name>") for an unknown class,
    // or the failure FailOpen gave.
    explicit JavaClass(std::string name);
    ~JavaClass();
    JavaClass(const JavaClass&) = delete;
    JavaClass& operator=(const JavaClass&) = delete;
    JavaClass(JavaClass&& other) noexcept;
    JavaClass& operator=(JavaClass&& other) noexcept;

    const std::string& name() const noexcept { return name_; }
    bool isOpen() const noexcept { return open_; }
    // Closes the handle (once); a call through a closed handle throws JavaException.
    void Close() noexcept;

    // A static call with boxed arguments; R is void, bool, int32_t, int64_t, float,
    // std::optional<std::string> or std::optional<std::vector<uint8_t>> (a Java object read as
    // byte[]). A result of another Java type throws JavaException.
    template <typename R, typename... A>
    R CallStatic(const std::string& method, const A&... args) const {
        if (!open_) ThrowClosed();
        std::vector<JavaValue> boxed;
        boxed.reserve(sizeof...(A));
        (boxed.push_back(detail::Box(args)), ...);
        return detail::Unbox<R>(method, JavaBridge::CallStatic(name_, method, std::move(boxed)));
    }

private:
    [[noreturn]] void ThrowClosed() const;
    std::string name_;
    bool open_ = false;
};

}  // namespace device
