// The download driver: de-duplication by URL, four unfinished tasks stepped per frame, removal
// when idle, one driver at a time.

#include <algorithm>

#include "net/NetLibrary.h"
#include "net/WebDown.h"
#include "net_fixture.h"
#include "platform/engine/SceneObject.h"
#include "support/SteppedPlayer.h"

namespace net_test {
namespace {

using vask::WebDown;

// WebDown keeps its list and its instance in static members, so without a reset on either side of
// a test, one test's tasks and driver could reach the next.
class WebDownTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        player_ = std::make_unique<vask::test::SteppedPlayer>();
        vask::NetLibrary::Register();
        WebDown::ResetForTest();
    }
    void TearDown() override {
        // A test that stops at a failed ASSERT may not have released its stalled bodies, so they
        // are released here before the list and the player go.
        server_.ReleaseSlowBody();
        WebDown::ResetForTest();
        player_.reset();
        NetTest::TearDown();
    }
    // Frames (with a little real time for the transfers) until `done` holds.
    template <class Pred>
    bool FramesUntil(Pred done, int limit = 20000) {
        // At the default limit the sleeps alone give the transfers at least 4 s of real time
        // (20,000 × 200 µs), while the frame times passed to the player add up to about 333 s.
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            player_->Frame(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Checks once more because the last frame may have met the condition.
        return done();
    }
    std::set<std::string> PathsSeen() const {
        std::set<std::string> out;
        for (const auto& r : server_.Requests()) out.insert(r.path);
        return out;
    }

    std::unique_ptr<vask::test::SteppedPlayer> player_;
};

TEST_F(WebDownTest, CreateDeduplicatesByUrlAlone) {
    EXPECT_EQ(WebDown::Create("", Dest("a")), nullptr);
    EXPECT_EQ(WebDown::Create(Url("/a"), ""), nullptr);
    EXPECT_FALSE(torvex::Alive(WebDown::Instance)) << "no task, no driver";

    auto first = WebDown::Create(Url("/a"), Dest("a"));
    auto second = WebDown::Create(Url("/a"), Dest("b"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    // The second call's destination is dropped: the task keeps the path it was first given.
    EXPECT_EQ(first->path(), Dest("a"));
    ASSERT_TRUE(WebDown::mList.has_value());
    EXPECT_EQ(WebDown::mList->size(), 1u);
    ASSERT_TRUE(torvex::Alive(WebDown::Instance));
    EXPECT_EQ(WebDown::Instance->sceneObject()->name(), "WebDown");
    EXPECT_EQ(WebDown::Create(Url("/c"), Dest("c"))->block(), WebDownTask::DEFAULT_BLOCK);
}

TEST_F(WebDownTest, SixTasksFourStepped) {
    // The first ranges of every task stall until released, so tasks 1 to 4 stay unfinished.
    server_.SetFault(HttpFault::SlowBody);
    server_.SetSlowFirstPart(0);
    std::vector<std::shared_ptr<WebDownTask>> tasks;
    for (int i = 1; i <= 6; ++i) {
        const std::string name = "/t" + std::to_string(i) + ".bin";
        // One byte is fetched by a single range, so each task needs just one HEAD and one GET.
        server_.AddFile(name, Pattern(1, static_cast<unsigned>(i)));
        tasks.push_back(WebDown::Create(Url(name), Dest(name.substr(1))));
    }
    const std::set<std::string> firstFour{"/t1.bin", "/t2.bin", "/t3.bin", "/t4.bin"};
    ASSERT_TRUE(FramesUntil([&] { return server_.Requests().size() >= 8; }));  // four HEADs and four GETs
    // Twenty further frames give the fifth and sixth tasks the chance to send something; without
    // them the next check could pass just by looking too early.
    for (int i = 0; i < 20; ++i) player_->Frame(1.0f / 60.0f);
    EXPECT_EQ(PathsSeen(), firstFour);
    EXPECT_EQ(WebDown::mList->size(), 6u);

    server_.ReleaseSlowBody();
    // The list is an optional that may lose its value altogether, so either form of "nothing left"
    // ends the wait.
    ASSERT_TRUE(FramesUntil([&] { return !WebDown::mList || WebDown::mList->empty(); }));
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(tasks[i]->error()) << i;
        EXPECT_EQ(ReadFile(Dest("t" + std::to_string(i + 1) + ".bin")), Pattern(1, static_cast<unsigned>(i + 1)));
    }
    // Idle: the driver removes itself.
    player_->Frames(3, 1.0f / 60.0f);
    EXPECT_FALSE(torvex::Alive(WebDown::Instance));
    EXPECT_FALSE(torvex::SceneObject::Find("WebDown"));
}

TEST_F(WebDownTest, AFinishedTaskLetsTheNextOneStepInTheSameFrame) {
    // With one slot, b has to wait for a. Neither path is registered on the server, so each task
    // ends in an error, and a failed task leaves the list just as a completed one does.
    WebDown::MaxDownCount = 1;
    auto a = WebDown::Create(Url("/missing-a"), Dest("a"));
    auto b = WebDown::Create(Url("/missing-b"), Dest("b"));
    ASSERT_TRUE(FramesUntil([&] { return WebDown::mList->size() == 1; }));
    EXPECT_TRUE(a->error());
    EXPECT_EQ(WebDown::mList->front(), b);
    ASSERT_TRUE(FramesUntil([&] { return WebDown::mList->empty(); }));
    EXPECT_TRUE(b->error());
}

TEST_F(WebDownTest, ASecondDriverRemovesItself) {
    WebDown::Create(Url("/a"), Dest("a"));
    auto first = WebDown::Instance;
    auto other = torvex::SceneObject::Create("Other");
    other->AddComponent<WebDown>();
    player_->Frame(1.0f / 60.0f);
    EXPECT_FALSE(torvex::Alive(other)) << "an object holding only the extra driver goes whole";
    EXPECT_EQ(WebDown::Instance, first);
}

TEST_F(WebDownTest, ADriverMadeInTheSceneDrivesTheList) {
    auto go = torvex::SceneObject::Create("Downloads");
    go->AddComponent<WebDown>();
    EXPECT_EQ(WebDown::Instance->sceneObject(), go.Get());
    server_.AddFile("/a", "abc");
    // AddComponent has already made its driver the instance, so Create uses that one and makes no
    // "WebDown" object.
    auto task = WebDown::Create(Url("/a"), Dest("a"));
    EXPECT_FALSE(torvex::SceneObject::Find("WebDown")) << "no second driver";
    ASSERT_TRUE(FramesUntil([&] { return WebDown::mList->empty(); }));
    EXPECT_EQ(ReadFile(Dest("a")), "abc");
}

}  // namespace
}  // namespace net_test
