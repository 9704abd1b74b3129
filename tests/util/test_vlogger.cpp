/*
 * Checks that the static logger passes plain and error messages to whichever logger is installed
 * and drops them when there is none. The installed logger is shared state, so each test that
 * touches it holds a LogCapture.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "log_and_file_support.h"
#include "platform/corelib/Exceptions.h"
#include "util/VLogger.h"

namespace {

using vask::util::VLogger;
using vask::util::testing::LogCapture;

TEST(VLogger, DropsMessagesWithoutLogger) {
    LogCapture capture;  // restores the previous logger afterwards
    VLogger::SetLogger(nullptr);
    EXPECT_NO_THROW(VLogger::Log("dropped"));
    EXPECT_NO_THROW(VLogger::LogError("dropped"));
}

TEST(VLogger, ForwardsToInstalledLoggerAndPassesItsFailures) {
    LogCapture capture;
    VLogger::Log("one");
    VLogger::LogError("two");
    EXPECT_EQ(capture.logs, std::vector<std::string>{"one"});
    EXPECT_EQ(capture.logger().errors, std::vector<std::string>{"two"});
    // An exception from the installed logger must reach the caller of Log instead of being
    // swallowed.
    capture.logger().throwOnLog = true;
    EXPECT_THROW(VLogger::Log("x"), std::runtime_error);
}

TEST(VLogger, FailureTextNamesTheKind) {
    // The corelib type gives its own name as prefix, while a standard exception gets the general
    // "Exception".
    EXPECT_EQ(VLogger::FailureText(corelib::IOException("disk gone")), "IOException: disk gone");
    EXPECT_EQ(VLogger::FailureText(std::runtime_error("plain")), "Exception: plain");
}

}  // namespace
