/*
 * Sends each log line to the host's sink, or to stderr when the sink is empty.
 */
#include "platform/lua/Log.h"

#include <cstdio>
#include <mutex>

namespace luart {

namespace {

std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}

LogSink& Sink() {
    static LogSink sink;
    return sink;
}

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

}  // namespace

void SetLogSink(LogSink sink) {
    std::lock_guard lock(SinkMutex());
    Sink() = std::move(sink);
}

void Log(LogLevel level, const std::string& text) {
    // The sink is copied under the lock but called outside it, so a sink may itself call Log or
    // SetLogSink without deadlocking on the non-recursive mutex.
    LogSink sink;
    {
        std::lock_guard lock(SinkMutex());
        sink = Sink();
    }
    if (sink) {
        sink(level, text);
        return;
    }
    std::fprintf(stderr, "[lua %s] %s\n", LevelName(level), text.c_str());
}

}  // namespace luart
