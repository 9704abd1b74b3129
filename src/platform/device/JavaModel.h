#pragma once
// What the modelled Java classes share: argument checks that answer a call fitting no overload
// with a signature error (a fault of the caller, raised), and the table of scripted answers
// that tests put in front of a model's own answers.

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/JavaBridge.h"

namespace device::model {

using Args = std::vector<JavaValue>;

// A call with arguments that fit no overload of the method.
class SignatureError : public JavaException {
public:
    using JavaException::JavaException;
};

// Throws SignatureError unless `a` holds exactly n arguments.
void Arity(const std::string& cls, const std::string& method, const Args& a, size_t n);
[[noreturn]] void ThrowArgType(const std::string& cls, const std::string& method, const Args& a, size_t i,
                               const char* javaType);

// Argument i as a T (its Java type named javaType).
template <typename T>
T Arg(const std::string& cls, const std::string& method, const Args& a, size_t i, const char* javaType) {
    if (const T* v = std::get_if<T>(&a[i])) return *v;
    ThrowArgType(cls, method, a, i, javaType);
}

// A string argument (null allowed).
std::optional<std::string> StrArg(const std::string& cls, const std::string& method, const Args& a, size_t i);

// Scripted answers by method name; any thread.
class Scripts {
public:
    void Set(const std::string& method, StaticMethod fn);
    void Answer(const std::string& method, JavaValue answer);
    // The method throws JavaException(message).
    void Failure(const std::string& method, std::string message);
    void Clear(const std::string& method);
    void ClearAll();
    // The script of `method`, or an empty function.
    StaticMethod Find(const std::string& method) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, StaticMethod> scripts_;
};

}  // namespace device::model
