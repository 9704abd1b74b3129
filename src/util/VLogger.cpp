/*
 * Keeps one process-wide atomic pointer to the logger, which log calls load afresh each time.
 */
#include "util/VLogger.h"

#include <atomic>

#include "platform/corelib/Exceptions.h"

namespace vask::util {

namespace {
std::atomic<std::shared_ptr<IVLogger>>& Slot() {
    // Built on first use, so logging during static initialisation finds it ready.
    static std::atomic<std::shared_ptr<IVLogger>> slot;
    return slot;
}
}  // namespace

void VLogger::SetLogger(std::shared_ptr<IVLogger> logger) { Slot().store(std::move(logger)); }

std::shared_ptr<IVLogger> VLogger::Logger() { return Slot().load(); }

void VLogger::Log(std::string_view message) {
    // The local pointer keeps the logger alive through the call even if another thread replaces
    // it.
    if (auto logger = Slot().load()) logger->Log(message);
}

void VLogger::LogError(std::string_view message) {
    if (auto logger = Slot().load()) logger->LogError(message);
}

std::string VLogger::FailureText(const std::exception& e) {
    std::string text = corelib::KindNameOf(e);
    text += ": ";
    text += e.what();
    return text;
}

}  // namespace vask::util
