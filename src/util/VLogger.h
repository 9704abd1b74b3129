#pragma once
// The library's logger hook. The library never writes a log itself: every message goes to the
// logger the application installs; without one, messages are dropped.

#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace vask::util {

class IVLogger {
public:
    virtual ~IVLogger() = default;
    virtual void Log(std::string_view message) = 0;
    virtual void LogError(std::string_view message) = 0;
};

class VLogger {
public:
    // Installs the logger (nullptr is accepted but the library itself never clears it).
    // Written on the main thread during start-up; read from any thread.
    static void SetLogger(std::shared_ptr<IVLogger> logger);
    static std::shared_ptr<IVLogger> Logger();

    // Forward to the installed logger; nothing happens while none is installed. A logger that
    // throws passes the exception to the caller.
    static void Log(std::string_view message);
    static void LogError(std::string_view message);

    // The full text of a failure: its kind, a colon and its message ("IOException: ...").
    static std::string FailureText(const std::exception& e);
};

}  // namespace vask::util
