#pragma once
// The application core's own entries in the engine log, and reports through the utility
// library's logger hook. One place, so every module writes the same way.

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace vask::corelog {

// A plain, warning or error entry.
void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
// An exception entry.
void Exception(const std::exception_ptr& error);
void Exception(const std::exception& error);

// A failure that must not end the process (a pool task, a log-file write): reported as an
// error through the utility library's logger hook (dropped while no logger is installed).
void Report(std::string_view where, const std::exception_ptr& error) noexcept;

// "Kind: message" of an exception.
std::string Describe(const std::exception_ptr& error);

}  // namespace vask::corelog
