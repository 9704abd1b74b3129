#pragma once
// The application core's logger: writes to the engine log. The root installs one into the
// utility library's logger hook (vask::util::VLogger).

#include <exception>
#include <string_view>

#include "util/VLogger.h"

namespace vask {

class VLogger final : public util::IVLogger {
public:
    // Information, error and warning entries.
    void Log(std::string_view message) override;
    void LogError(std::string_view message) override;
    void LogException(const std::exception& exception);
    void LogWarning(std::string_view message);

    // Creates a logger and stores it in the utility library's hook.
    static void Install();
};

}  // namespace vask
