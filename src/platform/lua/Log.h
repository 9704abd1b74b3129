#pragma once
// Where the runtime's own log lines go. The host points the sink at the engine log; the
// default writes to stderr. The sink may be called from any thread.

#include <functional>
#include <string>

namespace luart {

enum class LogLevel { Debug, Info, Warning, Error };

using LogSink = std::function<void(LogLevel, const std::string&)>;

// Replaces the sink (an empty one restores the default). Thread-safe.
void SetLogSink(LogSink sink);
void Log(LogLevel level, const std::string& text);
inline void LogWarning(const std::string& text) { Log(LogLevel::Warning, text); }
inline void LogError(const std::string& text) { Log(LogLevel::Error, text); }

}  // namespace luart
