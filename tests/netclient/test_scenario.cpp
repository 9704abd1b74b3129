// Scenario files of the loopback game server.
#include <gtest/gtest.h>

#include <string>

#include "GameServer.h"
#include "platform/corelib/Exceptions.h"

namespace gameserver {
namespace {

// Turns JSON texts into Scenario values with ParseScenario and checks the outcome field by field,
// for accepted and for refused input. One text sets a wide range of members to values that differ
// from the defaults, so a member the parser skipped would show. The refused texts must each raise
// a FormatException whose message names the offending member by its dotted path. LoadScenario is
// then tried on a missing path and on the demo's own scenario file.
TEST(Scenario, ReadsEveryMember) {
    const Scenario s = ParseScenario(R"({
        "handshake": false, "login": "reject", "zone": "z9",
        "loginData": {"uid": 7, "rate": 1.5, "name": "n", "ok": true, "tags": [1, "a"]},
        "rejectCode": 12, "rejectMessage": "no",
        "reply": {"ret": 3, "pack": "p3"},
        "replies": {"kick": {"silent": true, "action": "kick"}, "t": {"dat": "fixed", "pack": "bytes"}},
        "heartbeat": "silent", "heartbeatCmd": "ping",
        "push": {"every": 0.5, "cmd": "tick", "dat": "d"},
        "compressThreshold": 128, "timeLimit": 2.5, "messageLimit": 9
    })");
    EXPECT_FALSE(s.answerHandshake);
    EXPECT_EQ(s.login, Scenario::Login::Reject);
    EXPECT_EQ(s.zone, "z9");
    ASSERT_NE(s.loginData, nullptr);
    // The number kind is kept: 7 has no fraction and becomes an Int, while 1.5 becomes a Double.
    EXPECT_EQ(*s.loginData->Get("uid"), netclient::TypedValue::Int(7));
    EXPECT_EQ(*s.loginData->Get("rate"), netclient::TypedValue::Double(1.5));
    EXPECT_EQ(*s.loginData->Get("ok"), netclient::TypedValue::Bool(true));
    EXPECT_EQ(s.loginData->GetArray("tags")->Size(), 2u);
    EXPECT_EQ(s.rejectCode, 12);
    EXPECT_EQ(s.rejectMessage, "no");
    EXPECT_EQ(s.reply.ret, 3);
    EXPECT_EQ(s.reply.pack, Pack::GzipScramble);
    EXPECT_TRUE(s.replies.at("kick").silent);
    EXPECT_EQ(s.replies.at("kick").action, Action::Kick);
    EXPECT_EQ(s.replies.at("t").dat, "fixed");
    EXPECT_EQ(s.replies.at("t").pack, Pack::Bytes);
    EXPECT_FALSE(s.answerHeartbeat);
    EXPECT_EQ(s.heartbeatCmd, "ping");
    EXPECT_DOUBLE_EQ(s.pushEvery, 0.5);
    EXPECT_EQ(s.pushCmd, "tick");
    EXPECT_EQ(s.compressionThreshold, 128u);
    EXPECT_DOUBLE_EQ(s.timeLimit, 2.5);
    EXPECT_EQ(s.messageLimit, 9u);

    // An empty object is a valid scenario, so members left out fall back to answering the
    // handshake, accepting the login and replying as text.
    const Scenario d = ParseScenario("{}");
    EXPECT_TRUE(d.answerHandshake);
    EXPECT_EQ(d.login, Scenario::Login::Ok);
    EXPECT_EQ(d.reply.pack, Pack::Text);
}

TEST(Scenario, RefusesBadMembersByName) {
    const struct {
        const char* json;
        const char* says;
    } cases[] = {
        {"[]", "one JSON object"},
        {R"({"loginn": "ok"})", "\"loginn\" is not a scenario member"},
        {R"({"login": "maybe"})", "\"login\" must be ok, reject or silent"},
        {R"({"handshake": 1})", "\"handshake\" must be true or false"},
        {R"({"timeLimit": 0})", "\"timeLimit\" must be above 0"},
        {R"({"timeLimit": "5"})", "\"timeLimit\" must be a number"},
        {R"({"rejectCode": 70000})", "\"rejectCode\" must be a whole number"},
        {R"({"reply": {"pack": "p9"}})", "\"reply.pack\" must be one of"},
        {R"({"replies": {"x": {"action": "explode"}}})", "\"replies.x.action\" must be one of"},
        {R"({"replies": {"x": {"colour": 1}}})", "\"replies.x.colour\" is not a member of a reply"},
        {R"({"push": {"every": 0}})", "\"push.every\" must be at least"},
    };
    // A text that is accepted, or that gives the wrong message, is recorded without ending the
    // loop, so one run reports every bad case. An exception of another type is not caught here and
    // fails the test.
    for (const auto& c : cases) {
        try {
            ParseScenario(c.json);
            ADD_FAILURE() << c.json << " was accepted";
        } catch (const corelib::FormatException& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.json << ": " << e.what();
        }
    }
    // A missing file has an exception type of its own, apart from the FormatException for bad
    // content.
    EXPECT_THROW(LoadScenario("/nonexistent/scenario.json"), corelib::FileNotFoundException);
}

TEST(Scenario, TheDemoScenarioReads) {
    const Scenario s = LoadScenario(std::string(VASK_TEST_DATA) + "/../../examples/demo/server/scenario.json");
    EXPECT_EQ(s.zone, "demo");
    EXPECT_EQ(s.replies.at("kick").action, Action::Kick);
}

}  // namespace
}  // namespace gameserver
