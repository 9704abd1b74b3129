/*
 * Passes messages and exceptions on to the engine log, while Report goes to the utility library's
 * logger and swallows its own failures.
 */
#include "core/CoreLog.h"

#include "platform/corelib/Exceptions.h"
#include "platform/engine/Log.h"
#include "util/VLogger.h"

namespace vask::corelog {

std::string Describe(const std::exception_ptr& error) {
    if (!error) return "unknown exception";
    // An exception_ptr can only be examined by rethrowing it. A thrown int, for example, is no
    // std::exception and ends in the last handler.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return std::string(corelib::KindNameOf(e)) + ": " + e.what();
    } catch (...) {
        return "unknown exception";
    }
}

void Info(std::string_view message) { torvex::Log::Info(std::string(message)); }
void Warning(std::string_view message) { torvex::Log::Warning(std::string(message)); }
void Error(std::string_view message) { torvex::Log::Error(std::string(message)); }
void Exception(const std::exception_ptr& error) { torvex::Log::Exception(error); }
void Exception(const std::exception& error) { torvex::Log::Exception(error); }

void Report(std::string_view where, const std::exception_ptr& error) noexcept {
    // Building the text can itself throw, for instance when memory runs out; leaving a noexcept
    // function that way would end the process.
    try {
        util::VLogger::LogError(std::string(where) + ": " + Describe(error));
    } catch (...) {
    }
}

}  // namespace vask::corelog
