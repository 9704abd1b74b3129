/*
 * Builds one tree of throwable kinds rooted in std::exception, so a handler can catch a single
 * kind, a family such as IOException, or the whole library. Each kind passes its text up through
 * its base constructors to the root, which owns the message and an optional inner exception. A
 * macro that is undefined again before the header ends stamps out the plain kinds; the argument
 * family is written by hand because it also carries a parameter name. The kind name comes from a
 * virtual call, so an object caught by base reference still names itself.
 */
#pragma once
// The class library's exception taxonomy. Code catches by kind; tests compare what().

#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace corelib {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    // The cause is held as an exception_ptr, which keeps its dynamic type for
    // std::rethrow_exception. The one-argument constructor leaves it null.
    Exception(std::string message, std::exception_ptr inner)
        : message_(std::move(message)), inner_(std::move(inner)) {}

    // The pointer refers to message_, so it is good only while this exception object lives.
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }
    const std::exception_ptr& InnerException() const noexcept { return inner_; }
    // Short kind name, e.g. "ArgumentException"; used in log texts.
    virtual const char* KindName() const noexcept { return "Exception"; }

private:
    std::string message_;
    std::exception_ptr inner_;
};

// Base must accept a string and a string with an exception_ptr. ArgumentException cannot serve as
// Base, since its second argument is a parameter name. #Name makes the KindName text from the
// class name, so renaming a kind changes log output as well.
#define CORELIB_EXCEPTION_KIND(Name, Base, DefaultMessage)                              \
    class Name : public Base {                                                          \
    public:                                                                             \
        Name() : Base(DefaultMessage) {}                                                \
        explicit Name(std::string message) : Base(std::move(message)) {}               \
        Name(std::string message, std::exception_ptr inner)                             \
            : Base(std::move(message), std::move(inner)) {}                             \
        const char* KindName() const noexcept override { return #Name; }                \
    };

CORELIB_EXCEPTION_KIND(SystemException, Exception, "System error.")

// Argument errors carry the parameter name apart from the message.
class ArgumentException : public SystemException {
public:
    ArgumentException() : SystemException("Value does not fall within the expected range.") {}
    explicit ArgumentException(std::string message) : SystemException(std::move(message)) {}
    // The parameter name is not merged into the text: what() returns the message alone, and a
    // handler has to ask ParamName() for the rest.
    ArgumentException(std::string message, std::string paramName)
        : SystemException(std::move(message)), paramName_(std::move(paramName)) {}
    // Empty when the object was built without a parameter name.
    const std::string& ParamName() const noexcept { return paramName_; }
    const char* KindName() const noexcept override { return "ArgumentException"; }

private:
    std::string paramName_;
};

class ArgumentNullException : public ArgumentException {
public:
    // A lone string is the parameter name here, while for ArgumentException it is the message.
    explicit ArgumentNullException(std::string paramName)
        : ArgumentException("Value cannot be null.", std::move(paramName)) {}
    // The name comes first and the message second, the reverse of ArgumentException. Both are
    // strings, so the compiler does not notice a swap.
    ArgumentNullException(std::string paramName, std::string message)
        : ArgumentException(std::move(message), std::move(paramName)) {}
    const char* KindName() const noexcept override { return "ArgumentNullException"; }
};

class ArgumentOutOfRangeException : public ArgumentException {
public:
    explicit ArgumentOutOfRangeException(std::string paramName)
        : ArgumentException("Specified argument was out of the range of valid values.",
                            std::move(paramName)) {}
    ArgumentOutOfRangeException(std::string paramName, std::string message)
        : ArgumentException(std::move(message), std::move(paramName)) {}
    const char* KindName() const noexcept override { return "ArgumentOutOfRangeException"; }
};

// A base must be defined above the kinds derived from it, as with IOException and
// FileNotFoundException. TargetInvocationException derives straight from Exception, so a handler
// for SystemException does not catch it.
CORELIB_EXCEPTION_KIND(InvalidOperationException, SystemException,
                       "Operation is not valid due to the current state of the object.")
CORELIB_EXCEPTION_KIND(ObjectDisposedException, InvalidOperationException,
                       "Cannot access a disposed object.")
CORELIB_EXCEPTION_KIND(NotSupportedException, SystemException, "Specified method is not supported.")
CORELIB_EXCEPTION_KIND(NotImplementedException, SystemException, "The method or operation is not implemented.")
CORELIB_EXCEPTION_KIND(InvalidCastException, SystemException, "Specified cast is not valid.")
CORELIB_EXCEPTION_KIND(FormatException, SystemException, "Input string was not in a correct format.")
CORELIB_EXCEPTION_KIND(OverflowException, SystemException, "Arithmetic operation resulted in an overflow.")
CORELIB_EXCEPTION_KIND(IndexOutOfRangeException, SystemException, "Index was outside the bounds of the array.")
CORELIB_EXCEPTION_KIND(KeyNotFoundException, SystemException, "The given key was not present in the dictionary.")
CORELIB_EXCEPTION_KIND(NullReferenceException, SystemException, "Object reference not set to an instance of an object.")
CORELIB_EXCEPTION_KIND(TypeLoadException, SystemException, "Failure has occurred while loading a type.")
CORELIB_EXCEPTION_KIND(TimeoutException, SystemException, "The operation has timed out.")
CORELIB_EXCEPTION_KIND(AmbiguousMatchException, SystemException, "Ambiguous match found.")
CORELIB_EXCEPTION_KIND(MissingMemberException, SystemException, "Member not found.")
CORELIB_EXCEPTION_KIND(MissingMethodException, MissingMemberException, "Method not found.")
CORELIB_EXCEPTION_KIND(MissingFieldException, MissingMemberException, "Field not found.")
CORELIB_EXCEPTION_KIND(TargetInvocationException, Exception, "Exception has been thrown by the target of an invocation.")
CORELIB_EXCEPTION_KIND(IOException, SystemException, "I/O error occurred.")
CORELIB_EXCEPTION_KIND(FileNotFoundException, IOException, "Unable to find the specified file.")
CORELIB_EXCEPTION_KIND(DirectoryNotFoundException, IOException, "Could not find a part of the path.")
CORELIB_EXCEPTION_KIND(EndOfStreamException, IOException, "Unable to read beyond the end of the stream.")
CORELIB_EXCEPTION_KIND(InvalidDataException, SystemException, "Found invalid data while decoding.")

#undef CORELIB_EXCEPTION_KIND

// Kind name of any exception: KindName() for ours, "Exception" for the rest.
inline const char* KindNameOf(const std::exception& e) noexcept {
    // The pointer form of dynamic_cast gives null for a foreign type instead of throwing, as
    // noexcept requires. A std::runtime_error therefore yields "Exception".
    if (auto* c = dynamic_cast<const Exception*>(&e)) return c->KindName();
    return "Exception";
}

}  // namespace corelib
