/*
 * Passes each entry on to the engine log call of the same severity, with no filtering or added
 * text.
 */
#include "core/VLogger.h"

#include <memory>
#include <string>

#include "platform/engine/Log.h"

namespace vask {

void VLogger::Log(std::string_view message) { torvex::Log::Info(std::string(message)); }
void VLogger::LogError(std::string_view message) { torvex::Log::Error(std::string(message)); }
void VLogger::LogException(const std::exception& exception) { torvex::Log::Exception(exception); }
void VLogger::LogWarning(std::string_view message) { torvex::Log::Warning(std::string(message)); }

// Each call makes a new logger, and no reference to it is kept here.
void VLogger::Install() { util::VLogger::SetLogger(std::make_shared<VLogger>()); }

}  // namespace vask
