/*
 * Exercises ProgressHub, which combines the progress of several components into one IProgress
 * answer. The fixture builds a hub object, and Child hangs Member components with settable answers
 * below it. Members reach the hub either as a whole list through SetMono or one at a time through
 * OnProgressJoin and OnProgressLeave. The hub keeps a cache from its queries, so the tests also
 * query before a membership change to show that stale answers are dropped.
 */
#include <gtest/gtest.h>

#include <optional>

#include "CoreTestUtil.h"
#include "core/ProgressHub.h"
#include "platform/corelib/Exceptions.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

namespace vask {
namespace {

using torvex::Ref;
using torvex::SceneObject;

struct Member : torvex::ScriptComponent, IProgress {
    float p = 0;
    bool done = false, timedOut = false;
    std::string msg;
    float process() const override { return p; }
    bool isDone() const override { return done; }
    bool isTimeOut() const override { return timedOut; }
    std::string processMsg() const override { return msg; }
};
// A script component without IProgress: it fits into the hub's component list by type but cannot
// answer a progress query.
struct NotProgress : torvex::ScriptComponent {};

class ProgressHubTest : public ::testing::Test {
protected:
    void SetUp() override {
        hubGo = SceneObject::Create("Hub");
        hub = hubGo->AddComponent<ProgressHub>();
        log.emplace();
    }
    Ref<Member> Child(const char* name, float p, bool done, std::string msg = {}) {
        auto go = SceneObject::Create(name);
        go->transform()->SetParent(hubGo->transform());
        auto m = go->AddComponent<Member>();
        m->p = p;
        m->done = done;
        m->msg = std::move(msg);
        return m;
    }
    // Declared first, so it is constructed before the references and the log capture below and
    // destroyed after them.
    torvex::Player player;
    Ref<SceneObject> hubGo;
    Ref<ProgressHub> hub;
    // Optional, so that capturing starts at the end of SetUp, once the hub exists, and not with
    // the fixture itself.
    std::optional<test::LogCapture> log;
};

TEST_F(ProgressHubTest, DoneMemberPendingMemberAndEmptySlot) {
    auto a = Child("A", 0.2f, true, "a");
    auto b = Child("B", 0.5f, false, "loading b");
    hub->SetMono(std::vector<Ref<torvex::ScriptComponent>>{a, b, nullptr});
    float progress = 0;
    EXPECT_FALSE(hub->DoneAndProcess(progress));
    // A done member counts as 1 whatever it reports, so A's 0.2 is ignored, and an empty slot
    // counts as 1 too: (1 + 0.5 + 1) / 3 is about 0.83.
    EXPECT_FLOAT_EQ(progress, (1 + 0.5f + 1) / 3);
    EXPECT_FLOAT_EQ(hub->process(), (1 + 0.5f + 1) / 3);
    EXPECT_FALSE(hub->isDone());
    EXPECT_FALSE(hub->isTimeOut());
    // A's message is skipped because A is done; the text comes from the member still pending.
    EXPECT_EQ(hub->processMsg(), "loading b");
    auto pros = hub->Progress();
    ASSERT_TRUE(pros);
    EXPECT_EQ(pros->size(), 3u);
    EXPECT_EQ((*pros)[2], nullptr);

    // One timed-out member is enough for the whole hub to report a time-out.
    b->timedOut = true;
    EXPECT_TRUE(hub->isTimeOut());
    b->done = true;
    EXPECT_TRUE(hub->DoneAndProcess(progress));
    EXPECT_EQ(progress, 1.0f);
    EXPECT_TRUE(hub->isDone());
    EXPECT_EQ(hub->processMsg(), "");
}

TEST_F(ProgressHubTest, NoMembers) {
    float progress = 0;
    EXPECT_TRUE(hub->DoneAndProcess(progress));
    // A hub without members reports full progress, unlike ProgressArray, which gives 0 for an
    // empty list.
    EXPECT_EQ(progress, 1.0f);
    EXPECT_TRUE(hub->isDone());
    EXPECT_FALSE(hub->isTimeOut());
    EXPECT_EQ(hub->processMsg(), "");
    EXPECT_FALSE(hub->Progress());
}

TEST_F(ProgressHubTest, JoinAndLeave) {
    auto a = Child("A", 0, false), b = Child("B", 0, false), c = Child("C", 0, false);
    EXPECT_TRUE(hub->isDone());  // queried before the first member joined
    hub->OnProgressJoin(a.Get());
    // The second join of the same member is ignored, so the list holds it once.
    hub->OnProgressJoin(a.Get());
    ASSERT_EQ(hub->mMono()->size(), 1u);
    EXPECT_FALSE(hub->isDone()) << "the cache was dropped on join";
    hub->OnProgressJoin(b.Get());
    hub->OnProgressJoin(c.Get());
    EXPECT_TRUE(hub->ContainsProgress(b.Get()));

    hub->OnProgressLeave(a.Get());
    ASSERT_EQ(hub->mMono()->size(), 2u);
    // Leaving closes the gap and keeps the order: {a, b, c} becomes {b, c}.
    EXPECT_EQ((*hub->mMono())[0], b);
    EXPECT_EQ((*hub->mMono())[1], c);
    EXPECT_FALSE(hub->ContainsProgress(a.Get()));

    // A destroyed member's slot is reused.
    torvex::Destroy(b->sceneObject());
    player.Frame(0.016f);
    auto d = Child("D", 0.25f, false);
    hub->OnProgressJoin(d.Get());
    ASSERT_EQ(hub->mMono()->size(), 2u);
    // D lands at index 0, where B was, and the count stays at 2 instead of growing to 3.
    EXPECT_EQ((*hub->mMono())[0], d);
}

TEST_F(ProgressHubTest, JoinRefusesOutsidersAndNonComponents) {
    auto outside = SceneObject::Create("Outside")->AddComponent<Member>();
    hub->OnProgressJoin(outside.Get());
    struct Plain : IProgress {  // not a script component
        float process() const override { return 0; }
        bool isDone() const override { return false; }
        bool isTimeOut() const override { return false; }
        std::string processMsg() const override { return {}; }
    } plain;
    hub->OnProgressJoin(&plain);
    hub->OnProgressJoin(nullptr);
    EXPECT_FALSE(hub->mMono());
    // One warning per refused join, in call order. Null gets the same message as an object that is
    // not a script component, and no refused join creates the list.
    EXPECT_EQ(log->Messages(torvex::LogType::Warning),
              (std::vector<std::string>{"OnProgressJoin, arg pro must be child of this",
                                        "OnProgressJoin, arg pro must be ScriptComponent",
                                        "OnProgressJoin, arg pro must be ScriptComponent"}));
    // A member on the hub's own object is accepted.
    auto own = hubGo->AddComponent<Member>();
    hub->OnProgressJoin(own.Get());
    EXPECT_TRUE(hub->ContainsProgress(own.Get()));
}

TEST_F(ProgressHubTest, AMemberThatIsNotAProgressSourceFailsTheQuery) {
    auto np = hubGo->AddComponent<NotProgress>();
    // SetMono accepts the component without complaint; the cast to IProgress fails only when a
    // query reads the list.
    hub->SetMono(std::vector<Ref<torvex::ScriptComponent>>{np});
    float progress = 0;
    EXPECT_THROW(hub->DoneAndProcess(progress), corelib::InvalidCastException);
}

}  // namespace
}  // namespace vask
