/*
 * Sends each log entry to its listeners and optionally to standard error. Write is the path the
 * other logging calls end in: it echoes, raises the threaded event on the calling thread, then
 * raises the main-thread event or queues the entry. DrainToMainThread later empties that queue, so
 * it has to be called on the main thread for the event to keep its promise. The events, queue and
 * echo settings live in one shared LogState.
 */
#include "platform/engine/Log.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace torvex {

namespace {

struct LogState {
    Event<const LogEntry&> threaded;
    Event<const LogEntry&> mainThread;
    std::mutex queueMutex;
    std::deque<LogEntry> queue;
    std::atomic<bool> echo{false};
    // Holds a Severity result from 0 to 2, not a LogType number.
    std::atomic<int> echoLowest{0};
};

LogState& State() {
    static LogState* s = new LogState();  // outlives every static user
    return *s;
}

std::atomic<std::thread::id>& MainId() {
    static std::atomic<std::thread::id> id{std::this_thread::get_id()};
    return id;
}

const char* TypeLabel(LogType t) {
    switch (t) {
        case LogType::Error: return "Error";
        case LogType::Assert: return "Assert";
        case LogType::Warning: return "Warning";
        case LogType::Log: return "Log";
        case LogType::Exception: return "Exception";
    }
    return "Log";
}

// 0 plain entries, 1 warnings, 2 errors of every kind.
int Severity(LogType t) {
    // LogType numbers do not rise with severity (Error is 0, Log is 3), so they cannot be compared
    // directly.
    switch (t) {
        case LogType::Log: return 0;
        case LogType::Warning: return 1;
        default: return 2;
    }
}

}  // namespace

bool IsMainThread() noexcept { return MainId().load() == std::this_thread::get_id(); }
void SetMainThread() noexcept { MainId().store(std::this_thread::get_id()); }

void EngineLog::Write(LogType type, std::string message, std::string stackTrace, const Object* context) {
    LogState& s = State();
    LogEntry entry{type, std::move(message), std::move(stackTrace), Ref<Object>(const_cast<Object*>(context))};
    // With the level set to Warning, echoLowest is 1: a Log entry (0) is skipped, an Assert (2) is
    // printed.
    if (s.echo.load() && Severity(type) >= s.echoLowest.load()) std::fprintf(stderr, "[%s] %s\n", TypeLabel(type), entry.message.c_str());
    // A failing handler must not turn a log call into a failure of the caller.
    try {
        s.threaded.Raise(entry);
    } catch (...) {
    }
    if (IsMainThread()) {
        try {
            s.mainThread.Raise(entry);
        } catch (...) {
        }
    } else {
        std::lock_guard lock(s.queueMutex);
        // Moving the entry is possible only here, after the threaded handlers have finished
        // reading it.
        s.queue.push_back(std::move(entry));
    }
}

void EngineLog::Info(std::string message, const Object* context) {
    Write(LogType::Log, std::move(message), {}, context);
}
void EngineLog::Warning(std::string message, const Object* context) {
    Write(LogType::Warning, std::move(message), {}, context);
}
void EngineLog::Error(std::string message, const Object* context) {
    Write(LogType::Error, std::move(message), {}, context);
}
void EngineLog::Exception(const std::exception& e, const Object* context) {
    Write(LogType::Exception, std::string(corelib::KindNameOf(e)) + ": " + e.what(), {}, context);
}
void EngineLog::Exception(const std::exception_ptr& e, const Object* context) {
    // Rethrowing a null exception_ptr is undefined behaviour, so an empty one logs nothing.
    if (!e) return;
    try {
        // Rethrowing is the way to reach the exception held by the pointer; the handlers below
        // sort it by type.
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        Exception(ex, context);
    } catch (...) {
        Write(LogType::Exception, "Exception: unknown exception", {}, context);
    }
}
void EngineLog::Assert(bool condition, std::string message, const Object* context) {
    if (!condition) Write(LogType::Assert, std::move(message), {}, context);
}

Event<const LogEntry&>& EngineLog::threadedMessage() { return State().threaded; }
Event<const LogEntry&>& EngineLog::mainThreadMessage() { return State().mainThread; }

void EngineLog::DrainToMainThread() {
    LogState& s = State();
    std::deque<LogEntry> pending;
    {
        std::lock_guard lock(s.queueMutex);
        // The swap keeps the lock short: handlers run after it is released, so other threads can
        // go on logging meanwhile. Entries they queue during the loop wait for the next drain.
        pending.swap(s.queue);
    }
    for (const LogEntry& e : pending) {
        try {
            s.mainThread.Raise(e);
        } catch (...) {
        }
    }
}

void EngineLog::SetEcho(bool on) { State().echo.store(on); }
void EngineLog::SetEchoLevel(LogType lowest) { State().echoLowest.store(Severity(lowest)); }

// Echo settings and the recorded main thread survive a reset.
void EngineLog::Reset() {
    LogState& s = State();
    s.threaded.Clear();
    s.mainThread.Clear();
    std::lock_guard lock(s.queueMutex);
    s.queue.clear();
}

}  // namespace torvex
