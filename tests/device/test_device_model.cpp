// The device model on its own: the bridge's typed calls and the machine-fact parsers.

#include <gtest/gtest.h>

#include "platform/device/AndroidTool.h"
#include "platform/device/JavaBridge.h"
#include "platform/device/MachineFacts.h"
#include "platform/device/Sdk.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ScriptComponent.h"

namespace device {
namespace {

// The bridge is static and shared by the whole process, so the test resets it first, against
// leftovers, and last, for the tests that follow.
TEST(JavaBridge, TypedResultsAndFailures) {
    JavaBridge::Reset();
    // "Str" hands back its first argument, or null when called without one, so one method serves
    // both the null and the text case.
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
    // Two calls of Str, two of Long, one of Throw and one of Missing. Calls that end in an
    // exception are recorded too, while the failed opening of t.Absent adds nothing.
    ASSERT_EQ(calls.size(), 6u);
    // Index 1 is the second Str call, the first one with an argument.
    EXPECT_EQ(calls[1].args, std::vector<JavaValue>{std::string("a")});
    // A null string argument stays null.
    c.CallStatic<std::optional<std::string>>("Str", static_cast<const char*>(nullptr));
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(JavaBridge::Calls().back().args[0]));
    JavaBridge::Reset();
}

TEST(MachineFacts, MemInfoAndResidentSize) {
    auto mi = machine::ParseMemInfo("MemTotal:       16303560 kB\nMemFree:  100 kB\nMemAvailable:    8151780 kB\n");
    // The kB figures count 1024 bytes each. The product is 16,694,845,440, beyond a 32-bit int, so
    // the multiplication is done in int64_t.
    EXPECT_EQ(mi.total, int64_t{16303560} * 1024);
    EXPECT_EQ(mi.available, int64_t{8151780} * 1024);
    EXPECT_EQ(machine::ParseMemInfo("garbage").total, 0);
    // A missing key and an unreadable number both give 0, not an exception.
    EXPECT_EQ(machine::ParseMemInfo("MemTotal: x kB\n").total, 0);
    EXPECT_EQ(machine::ParseResident("Name: a\nVmRSS:\t   2048 kB\n"), 2048 * 1024);
    // The key must match in full: VmRSSX is not taken for VmRSS.
    EXPECT_EQ(machine::ParseResident("VmRSSX: 1 kB\n"), 0);
}

// A name may go down into folders or start with "./". Refused are the empty name, an absolute
// path, a backslash, and parent steps that climb out: "res/../../a" goes down one level and up
// two.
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
    // The count, the first name and the last name are pinned, so adding, removing or reordering
    // methods at the ends shows up here.
    EXPECT_EQ(names.size(), 31u);
    EXPECT_EQ(names.front(), "GetBundleIdentifier");
    EXPECT_EQ(names.back(), "SetPersistFloat");
}

}  // namespace
}  // namespace device

namespace device {
namespace {

TEST(JavaBridge, ClassHandlesAreCountedUntilClosed) {
    JavaBridge::Reset();
    JavaBridge::RegisterClass("t.H", {{"One", [](const std::vector<JavaValue>&) -> JavaValue { return int32_t{1}; }}});
    {
        JavaClass a("t.H");
        JavaClass b("t.H");
        EXPECT_EQ(JavaBridge::OpenHandles("t.H"), 2);
        a.Close();
        // Closing twice must release only once: the count goes from 2 to 1 and not to 0, since b
        // still holds its own handle.
        a.Close();
        EXPECT_EQ(JavaBridge::OpenHandles("t.H"), 1);
        EXPECT_THROW(a.CallStatic<int32_t>("One"), JavaException) << "a closed handle calls nothing";
        // Afterwards b owns nothing, so at the end of the block only c gives a handle back and the
        // count reaches 0.
        JavaClass c(std::move(b));
        EXPECT_EQ(JavaBridge::OpenHandles("t.H"), 1) << "a move hands the one handle on";
        EXPECT_EQ(c.CallStatic<int32_t>("One"), 1);
    }
    EXPECT_EQ(JavaBridge::OpenHandles("t.H"), 0);
    // Makes the next opening throw with this text. The failed constructor must leave no handle
    // counted.
    JavaBridge::FailOpen("t.H", "java.lang.UnsatisfiedLinkError: x");
    try {
        JavaClass d("t.H");
        // ADD_FAILURE notes the failure without leaving the test, so the clean-up below still
        // runs.
        ADD_FAILURE() << "the open should fail";
    } catch (const JavaException& e) {
        EXPECT_STREQ(e.what(), "java.lang.UnsatisfiedLinkError: x");
    }
    EXPECT_EQ(JavaBridge::OpenHandles("t.H"), 0);
    JavaBridge::ClearOpenFailure("t.H");
    EXPECT_NO_THROW(JavaClass("t.H"));
    JavaBridge::Reset();
}

// Each test starts with an emptied bridge and a restarted Sdk. TearDown takes them down in the
// opposite order, the Sdk before the bridge.
class SdkModel : public ::testing::Test {
protected:
    void SetUp() override {
        JavaBridge::Reset();
        Sdk::Restart();
    }
    void TearDown() override {
        Sdk::Uninstall();
        JavaBridge::Reset();
    }
    // Built anew with each fixture object, before SetUp runs, and destroyed after TearDown. Its
    // frames carry the answers to their receivers.
    torvex::Player player;
};

TEST_F(SdkModel, CallsThatFitNoSignatureAreRefused) {
    JavaClass sdk(Sdk::kClassName);
    EXPECT_EQ(Sdk::MethodNames().size(), 16u);
    // Argument types must match exactly: text in place of the int32_t id is not converted, and a
    // missing argument is not filled in.
    EXPECT_THROW(sdk.CallStatic<bool>("Login", std::string("1"), std::string("a")), JavaException);
    EXPECT_THROW(sdk.CallStatic<bool>("Login", int32_t{1}), JavaException);
    EXPECT_THROW(sdk.CallStatic<std::optional<std::string>>("Invoke", int32_t{1}, int64_t{2}, std::string("a")),
                 JavaException);
    EXPECT_TRUE(sdk.CallStatic<bool>("Login", int32_t{Sdk::kSdkId}, nullptr));
    // The signature fits here, so an unknown id is an ordinary false and not an exception.
    EXPECT_FALSE(sdk.CallStatic<bool>("Login", int32_t{9}, nullptr)) << "an SDK the model does not have";
}

TEST_F(SdkModel, AnswersGoToTheInitAddressAfterTheirFrames) {
    // Stands in for the script that gets the answers. It notes the method and the text in order of
    // arrival, so one comparison checks both content and sequence.
    struct Receiver : torvex::ScriptComponent {
        std::vector<std::string> got;
        Receiver() {
            RegisterMethod("OnSdkInit", [this](const std::string& t) { got.push_back("init " + t); });
            RegisterMethod("OnSdkLogout", [this](const std::string& t) { got.push_back("logout " + t); });
        }
    };
    // The name has to equal the text passed to Init below, as answers find their object by it.
    auto go = torvex::SceneObject::Create("Bridge");
    auto* r = go->AddComponent<Receiver>().Get();
    JavaClass sdk(Sdk::kClassName);
    sdk.CallStatic<bool>("Logout", int32_t{Sdk::kSdkId}, nullptr);
    EXPECT_EQ(Sdk::pendingAnswers(), 0u) << "no address before Init";
    sdk.CallStatic<void>("Init", std::string("Bridge"), nullptr);
    // Runs one frame fewer than kAnswerFrames, so nothing may have arrived yet. The single frame
    // after it completes the count and delivers.
    for (int n = 1; n < Sdk::kAnswerFrames; ++n) player.Frame(0.1f);
    EXPECT_TRUE(r->got.empty());
    player.Frame(0.1f);
    EXPECT_EQ(r->got, std::vector<std::string>{"init 0"});
    // Scripted methods answer nothing; answers can be sent by hand.
    Sdk::ScriptAnswer("Logout", true);
    EXPECT_TRUE(sdk.CallStatic<bool>("Logout", int32_t{Sdk::kSdkId}, nullptr));
    // An answer sent by hand arrives with the next frame and does not wait kAnswerFrames.
    Sdk::Answer("Bridge", "OnSdkLogout", "1");
    player.Frame(0.1f);
    EXPECT_EQ(r->got, (std::vector<std::string>{"init 0", "logout 1"}));
    // Shows that the scripted Logout queued no answer of its own beside the one sent by hand.
    EXPECT_EQ(Sdk::pendingAnswers(), 0u);
}

}  // namespace
}  // namespace device
