#pragma once
// The engine log. Entries go to two events: `threadedMessage`, raised at once on the thread
// that logs, and `mainThreadMessage`, raised on the main thread (at once when logging there,
// otherwise at the start of the next frame).

#include <exception>
#include <string>

#include "platform/engine/Event.h"
#include "platform/engine/Object.h"

namespace torvex {

// Numbers are part of the interface.
enum class LogType : int { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

struct LogEntry {
    LogType type = LogType::Log;
    std::string message;     // the condition text
    std::string stackTrace;  // may be empty
    Ref<Object> context;
};

class EngineLog {
public:
    static void Info(std::string message, const Object* context = nullptr);
    static void Warning(std::string message, const Object* context = nullptr);
    static void Error(std::string message, const Object* context = nullptr);
    // "Kind: message" of the exception.
    static void Exception(const std::exception& e, const Object* context = nullptr);
    static void Exception(const std::exception_ptr& e, const Object* context = nullptr);
    // Logs an assert entry when the condition is false.
    static void Assert(bool condition, std::string message, const Object* context = nullptr);
    static void Write(LogType type, std::string message, std::string stackTrace = {}, const Object* context = nullptr);

    // Raised on the logging thread, under no engine lock.
    static Event<const LogEntry&>& threadedMessage();
    // Raised on the main thread.
    static Event<const LogEntry&>& mainThreadMessage();
    // Raises the main-thread event for entries logged on other threads (the player calls it
    // once per frame).
    static void DrainToMainThread();
    // Also print entries to standard error (off by default).
    static void SetEcho(bool on);
    // The least severe entries echoed: Log (all, the default), Warning (warnings and errors)
    // or Error (errors, asserts and exceptions).
    static void SetEchoLevel(LogType lowest);
    // Drops queued entries and every subscription (engine reset).
    static void Reset();
};

// Short name used across the engine.
using Log = EngineLog;

// The main thread is the one that made the current Player (or the first caller before that).
bool IsMainThread() noexcept;
void SetMainThread() noexcept;

}  // namespace torvex
