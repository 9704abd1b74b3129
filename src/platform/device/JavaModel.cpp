/*
 * Checks the arguments of modelled Java calls and keeps the scripts that can answer in place of a
 * model. The checks throw SignatureError with the text of Java's NoSuchMethodError. They index the
 * argument list directly, so the count has to be checked before an argument is read.
 */
#include "platform/device/JavaModel.h"

namespace device::model {

void Arity(const std::string& cls, const std::string& method, const Args& a, size_t n) {
    if (a.size() != n)
        throw SignatureError("java.lang.NoSuchMethodError: " + cls + "." + method + " takes " + std::to_string(n) +
                             " arguments, got " + std::to_string(a.size()));
}

void ThrowArgType(const std::string& cls, const std::string& method, const Args& a, size_t i, const char* javaType) {
    throw SignatureError("java.lang.NoSuchMethodError: " + cls + "." + method + " argument " + std::to_string(i) +
                         " is " + JavaTypeName(a[i]) + ", expected " + javaType);
}

std::optional<std::string> StrArg(const std::string& cls, const std::string& method, const Args& a, size_t i) {
    // Null goes first because Arg would find no string in it and throw, while Java accepts null
    // for a String.
    if (std::holds_alternative<std::nullptr_t>(a[i])) return std::nullopt;
    return Arg<std::string>(cls, method, a, i, "java.lang.String");
}

void Scripts::Set(const std::string& method, StaticMethod fn) {
    std::lock_guard lock(mutex_);
    scripts_[method] = std::move(fn);
}

void Scripts::Answer(const std::string& method, JavaValue answer) {
    Set(method, [answer = std::move(answer)](const Args&) { return answer; });
}

void Scripts::Failure(const std::string& method, std::string message) {
    Set(method, [message = std::move(message)](const Args&) -> JavaValue { throw JavaException(message); });
}

void Scripts::Clear(const std::string& method) {
    std::lock_guard lock(mutex_);
    scripts_.erase(method);
}

void Scripts::ClearAll() {
    std::lock_guard lock(mutex_);
    scripts_.clear();
}

// Returns a copy, so the caller runs the script without the lock and a script may itself set or
// clear scripts.
StaticMethod Scripts::Find(const std::string& method) const {
    std::lock_guard lock(mutex_);
    auto it = scripts_.find(method);
    return it == scripts_.end() ? StaticMethod() : it->second;
}

}  // namespace device::model
