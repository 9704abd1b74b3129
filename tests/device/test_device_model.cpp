// The device model on its own: the bridge's typed calls and the machine-fact parsers.

#include <gtest/gtest.h>

#include "platform/device/AndroidTool.h"
#include "platform/device/JavaBridge.h"
#include "platform/device/MachineFacts.h"

namespace device {
namespace {

TEST(JavaBridge, TypedResultsAndFailures) {
    JavaBridge::Reset();
    JavaBridge::RegisterClass("t.C", {
        {"Str", [](const std::vector<JavaValue>& a) -> JavaValue { return a.empty() ? JavaValue(nullptr) : a[0]; }},
        {"Long", [](const std::vector<JavaValue>&) -> JavaValue { return int64_t{5}; }},
        {"Throw", [](const std::vector<JavaValue>&) -> JavaValue { throw JavaException("java.lang.RuntimeException: x"); }},
    });
    JavaClass c("t.C");
    EXPECT_EQ(c.CallStatic<std::optional<std::string>>("Str"), std::nullopt);
    EXPECT_EQ(c.CallStatic<std::optional<std::string>>("Str", std::string("a")), "a");
    EXPECT_EQ(c.CallStatic<int64_t>("Long"), 5);
    EXPECT_THROW(c.CallStatic<int32_t>("Long"), JavaException);  // a long is not an int
    EXPECT_THROW(c.CallStatic<void>("Throw"), JavaException);
    EXPECT_THROW(c.CallStatic<void>("Missing"), JavaException);
    EXPECT_THROW(JavaClass("t.Absent"), JavaException);
    auto calls = JavaBridge::Calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[1].args, std::vector<JavaValue>{std::string("a")});
    // A null string argument stays null.
    c.CallStatic<std::optional<std::string>>("Str", static_cast<const char*>(nullptr));
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(JavaBridge::Calls().back().args[0]));
    JavaBridge::Reset();
}

TEST(MachineFacts, MemInfoAndResidentSize) {
    auto mi = machine::ParseMemInfo("MemTotal:       16303560 kB\nMemFree:  100 kB\nMemAvailable:    8151780 kB\n");
    EXPECT_EQ(mi.total, int64_t{16303560} * 1024);
    EXPECT_EQ(mi.available, int64_t{8151780} * 1024);
    EXPECT_EQ(machine::ParseMemInfo("garbage").total, 0);
    EXPECT_EQ(machine::ParseMemInfo("MemTotal: x kB\n").total, 0);
    EXPECT_EQ(machine::ParseResident("Name: a\nVmRSS:\t   2048 kB\n"), 2048 * 1024);
    EXPECT_EQ(machine::ParseResident("VmRSSX: 1 kB\n"), 0);
}

TEST(MachineFacts, NamesStayInsideTheirFolder) {
    struct {
        const char* name;
        bool ok;
    } cases[] = {{"a.torvex3d", true}, {"res/ui.torvex3d", true}, {"./a", true},        {"", false},
                 {"/etc/passwd", false}, {"../a", false},         {"res/../../a", false}, {"a\\..\\b", false}};
    for (const auto& c : cases) EXPECT_EQ(machine::IsContainedName(c.name), c.ok) << c.name;
}

TEST(AndroidToolModel, HasEveryMethodOfTheClass) {
    const auto& names = AndroidTool::MethodNames();
    EXPECT_EQ(names.size(), 31u);
    EXPECT_EQ(names.front(), "GetBundleIdentifier");
    EXPECT_EQ(names.back(), "SetPersistFloat");
}

}  // namespace
}  // namespace device
