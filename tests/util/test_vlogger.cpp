#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/corelib/Exceptions.h"
#include "util/VLogger.h"

namespace {

using vask::util::IVLogger;
using vask::util::VLogger;

struct Recorder : IVLogger {
    std::vector<std::string> logs, errors;
    bool throwOnLog = false;
    void Log(std::string_view m) override {
        if (throwOnLog) throw std::runtime_error("logger failed");
        logs.emplace_back(m);
    }
    void LogError(std::string_view m) override { errors.emplace_back(m); }
};

// Puts the previous logger back when the test ends.
struct LoggerScope {
    std::shared_ptr<IVLogger> previous = VLogger::Logger();
    ~LoggerScope() { VLogger::SetLogger(previous); }
};

TEST(VLogger, DropsMessagesWithoutLogger) {
    LoggerScope scope;
    VLogger::SetLogger(nullptr);
    EXPECT_NO_THROW(VLogger::Log("dropped"));
    EXPECT_NO_THROW(VLogger::LogError("dropped"));
}

TEST(VLogger, ForwardsToInstalledLoggerAndPassesItsFailures) {
    LoggerScope scope;
    auto rec = std::make_shared<Recorder>();
    VLogger::SetLogger(rec);
    VLogger::Log("one");
    VLogger::LogError("two");
    EXPECT_EQ(rec->logs, std::vector<std::string>{"one"});
    EXPECT_EQ(rec->errors, std::vector<std::string>{"two"});
    rec->throwOnLog = true;
    EXPECT_THROW(VLogger::Log("x"), std::runtime_error);
}

TEST(VLogger, FailureTextNamesTheKind) {
    EXPECT_EQ(VLogger::FailureText(corelib::IOException("disk gone")), "IOException: disk gone");
    EXPECT_EQ(VLogger::FailureText(std::runtime_error("plain")), "Exception: plain");
}

}  // namespace
