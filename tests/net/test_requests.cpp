// The request side of the server component: the queue, the reply tasks, the payload text and
// the packet scramble.
#include <cstdio>
#include <span>

#include "net/PacketEncrypter.h"
#include "platform/corelib/Exceptions.h"
#include "server_fixture.h"
#include "util/Encryption.h"

namespace vask::test {
namespace {

using netclient::TypedObject;
using util::Encryption;
using RequestTest = ServerFixture;

// A callback on a plain function that records the tasks it saw.
std::vector<SvrTask*> gSeen;
// Keeps bare addresses in a list shared by all the tests here. A test that checks the list clears
// it first and holds its own shared_ptr to each task it compares or reads.
void Seen(SvrTask& t) { gSeen.push_back(&t); }
// The exception's text has to turn up in the warning that the server logs.
void Throws(SvrTask&) { throw std::runtime_error("callback broke"); }

// Builds a reply body. The tid is the serial of the task to complete; leaving out ret makes the
// task's code 0, which counts as success.
std::shared_ptr<TypedObject> Tid(int32_t tid, std::optional<int32_t> ret = std::nullopt) {
    auto o = TypedObject::Create();
    o->PutInt("tid", tid);
    if (ret) o->PutInt("ret", *ret);
    return o;
}

TEST_F(RequestTest, RequestsMadeBeforeTheLoginGoOutNewestFirst) {
    Configure();
    srv->Startup();
    ASSERT_TRUE(RunUntil([&] { return srv->Stat() == St::Connecting; }));
    fake().Answer(true);
    // The login request is out but not yet answered here. In this state a send is accepted and
    // queued, not refused and not passed to the client.
    ASSERT_TRUE(RunUntil([&] { return !fake().logins.empty(); }));
    ASSERT_EQ(srv->Stat(), St::Login);
    srv->Send("A", nullptr);
    srv->Send("B", nullptr);
    srv->Send("C", nullptr);
    EXPECT_EQ(srv->QueuedCommands(), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_TRUE(fake().sent.empty());
    fake().LoginOk();
    Frame();
    // The flush walks the queue from its front, where the newest request sits, so the order sent
    // equals the order listed above: C, B, A.
    ASSERT_EQ(fake().sent.size(), 3u);
    EXPECT_EQ(fake().sent[0].cmd, "C");
    EXPECT_EQ(fake().sent[1].cmd, "B");
    EXPECT_EQ(fake().sent[2].cmd, "A");
    EXPECT_TRUE(srv->QueuedCommands().empty());
}

TEST_F(RequestTest, RefusedSendsWarnWithTheirTexts) {
    srv->Send("early", nullptr);
    EXPECT_TRUE(Warned("[svr] want send data, but not started!"));
    Configure();
    srv->Startup();
    Run(31);  // three unanswered attempts, then ConnectFailed
    ASSERT_EQ(srv->Stat(), St::ConnectFailed);
    // A refused send gives no task even when a callback was passed. Nothing is queued or
    // registered, so the callback will never run and callers must be ready for null.
    EXPECT_EQ(srv->Send("x", nullptr, SvrCallback(&Seen)), nullptr);
    EXPECT_TRUE(Warned("[svr] want send data, but status is [ConnectFailed]!"));
    EXPECT_TRUE(srv->QueuedCommands().empty());
    EXPECT_EQ(srv->TaskCount(), 0);
}

TEST_F(RequestTest, ATaskSerialWithoutAnObjectSendsOnlyTheTid) {
    LoggedIn();
    // The serial needs an object to travel in, so one is made when the caller passes none. Without
    // it the reply could not be matched to its task.
    srv->InternalSend("t", nullptr, 7);
    ASSERT_EQ(fake().sent.size(), 1u);
    EXPECT_EQ(fake().sent[0].params->Dump(), R"({"tid": INT 7})");
    srv->Send("plain", nullptr);
    EXPECT_EQ(fake().sent[1].params->Size(), 0u);  // an empty object, never none
}

TEST_F(RequestTest, TheQueueGrowsAtEntry32AndReusesTheLastFreedEntry) {
    Configure();
    srv->Startup();  // ReadyToConnect: requests are queued
    // Thirty-one requests fit a capacity of 32 and the next one doubles it, so growth comes one
    // request before the count would exceed the capacity. The order must survive the move: r32
    // stays at the front and r1 at the back.
    for (int i = 1; i <= 31; ++i) srv->Send("r" + std::to_string(i), nullptr);
    EXPECT_EQ(srv->QueueCapacity(), 32u);
    srv->Send("r32", nullptr);
    EXPECT_EQ(srv->QueueCapacity(), 64u);
    EXPECT_EQ(srv->QueuedCommands().size(), 32u);
    EXPECT_EQ(srv->QueuedCommands().front(), "r32");
    EXPECT_EQ(srv->QueuedCommands().back(), "r1");
    // Flushed, then queued again: the entries come back from the free list, no growth.
    ASSERT_TRUE(RunUntil([&] { return srv->Stat() == St::Connecting; }));
    fake().Answer(true);
    ASSERT_TRUE(RunUntil([&] { return !fake().logins.empty(); }));
    fake().LoginOk();
    Frame();
    EXPECT_EQ(fake().sent.size(), 32u);
    // With an empty zone the server queues again although it is logged in. If the 32 flushed
    // entries were not reused, 32 + 40 = 72 requests would outgrow the 64 entries.
    fake().zone.clear();  // the next sends queue
    for (int i = 0; i < 40; ++i) srv->Send("again", nullptr);
    EXPECT_EQ(srv->QueueCapacity(), 64u);
}

TEST_F(RequestTest, RepliesCompleteTheirStartedTasks) {
    LoggedIn();
    gSeen.clear();
    std::vector<std::shared_ptr<SvrTask>> tasks;
    for (int i = 0; i < 5; ++i) tasks.push_back(srv->Send("q", nullptr, SvrCallback(&Seen)));
    // Serials count from 1 on a new server, so the fifth task has serial 5. The literal tids in
    // the replies below depend on this.
    ASSERT_EQ(tasks[4]->sn, 5);
    EXPECT_EQ(tasks[4]->Status(), SvrTask::STARTED);
    EXPECT_EQ(srv->TaskCount(), 5);

    // Replies are matched by tid and not by order: the fifth task is answered before the third.
    // Both replies wait for the next frame, which handles them in the order they arrived.
    fake().Reply("q", Tid(5, 42));
    fake().Reply("push");  // no "tid": completes nothing
    fake().Reply("q", Tid(3));  // no "ret": 0
    Frame();
    EXPECT_EQ(tasks[4]->Status(), SvrTask::COMPLETED);
    EXPECT_EQ(tasks[4]->Code(), 42);
    EXPECT_FALSE(tasks[4]->Success());
    ASSERT_NE(tasks[4]->ZqvObj(), nullptr);
    EXPECT_EQ(tasks[2]->Code(), 0);
    EXPECT_TRUE(tasks[2]->Success());
    // The callbacks run in the order of the replies, and the push in between causes none. Two of
    // five tasks are gone, which leaves 3 in the table.
    EXPECT_EQ(gSeen, (std::vector<SvrTask*>{tasks[4].get(), tasks[2].get()}));
    EXPECT_EQ(srv->TaskCount(), 3);
    // Each event reads as tid, ret and command. A reply without a tid shows -1 and one without a
    // ret shows 0, and even a push that completes no task is handed to the game.
    EXPECT_EQ(srv->gameEvents, (std::vector<std::string>{"5 42 q", "-1 0 push", "3 0 q"}));
    fake().Reply("q", Tid(5, 1));  // a second reply finds nothing
    Frame();
    EXPECT_EQ(gSeen.size(), 2u);
}

TEST_F(RequestTest, AStartedTaskTimesOutAtTheFirstCheckPastItsDeadline) {
    LoggedIn();
    gSeen.clear();
    const float start = Now();
    auto task = srv->Send("slow", nullptr, SvrCallback(&Seen));
    ASSERT_TRUE(RunUntil([&] { return task->isDone(); }, 20));
    // The time limit is 10 s, but it is noticed only when the tasks are next checked. The upper
    // bound leaves 1.2 s for that check and the frame step, so a task may end late but never
    // early.
    EXPECT_GT(Now() - start, 10.0f);
    EXPECT_LE(Now() - start, 11.2f);
    EXPECT_TRUE(task->isTimeOut());
    EXPECT_FALSE(task->Success());
    ASSERT_EQ(gSeen.size(), 1u);
    // Reading through the bare pointer works because the local task still holds the object after
    // the server has dropped it from its table.
    EXPECT_TRUE(gSeen[0]->isTimeOut());
    EXPECT_EQ(srv->TaskCount(), 0);
}

TEST_F(RequestTest, LogoutCompletesStartedTasksWith256AndDropsQueuedOnes) {
    LoggedIn();
    gSeen.clear();
    auto started = srv->Send("a", nullptr, SvrCallback(&Seen));
    fake().zone.clear();
    auto queued = srv->Send("b", nullptr, SvrCallback(&Seen));  // not in a zone: queued
    fake().zone = "game";
    ASSERT_EQ(queued->Status(), SvrTask::CREATED);
    srv->Logout();
    // A task already sent gets code 256 and its callback, so whoever waits for it learns of the
    // logout. A task still in the queue was never started: it stays CREATED and is not reported,
    // so its owner must not count on a callback.
    EXPECT_EQ(started->Code(), 256);
    EXPECT_TRUE(started->isDone());
    EXPECT_EQ(queued->Status(), SvrTask::CREATED);  // dropped without its callback
    EXPECT_EQ(gSeen, (std::vector<SvrTask*>{started.get()}));
    EXPECT_EQ(srv->TaskCount(), 0);
    EXPECT_TRUE(srv->QueuedCommands().empty());
}

TEST_F(RequestTest, TheTaskTableGrowsFrom37To89Buckets) {
    LoggedIn();
    EXPECT_EQ(srv->TaskBuckets(), 37u);
    std::vector<std::shared_ptr<SvrTask>> tasks;
    for (int i = 0; i < 37; ++i) tasks.push_back(srv->Send("q", nullptr, SvrCallback(&Seen)));
    // The table grows when a task is added to a full count: 37 tasks in 37 buckets change nothing,
    // and the 38th moves them all to 89.
    EXPECT_EQ(srv->TaskBuckets(), 37u);
    tasks.push_back(srv->Send("q", nullptr, SvrCallback(&Seen)));
    EXPECT_EQ(srv->TaskBuckets(), 89u);
    EXPECT_EQ(srv->TaskCount(), 38);
    // A task's bucket depends on the number of buckets, so growth has to link every task anew. One
    // left in its old place could no longer be found by its serial.
    for (const auto& t : tasks) EXPECT_EQ(srv->GetTask(t->sn), t);  // every one re-linked
}

TEST_F(RequestTest, UnusableAndThrowingCallbacksWarn) {
    LoggedIn();
    struct Holder : corelib::Object {
        void On(SvrTask&) {}
    };
    auto holder = std::make_shared<Holder>();
    auto gone = srv->Send("a", nullptr, SvrCallback::Bind(holder, &Holder::On));
    // The binding does not keep its target alive. Once the holder is gone the callback counts as
    // unusable, and the reply gives a warning in place of a call through a dead object.
    holder.reset();
    auto broken = srv->Send("b", nullptr, SvrCallback(&Throws));
    fake().Reply("a", Tid(gone->sn));
    fake().Reply("b", Tid(broken->sn));
    Frame();
    // The numbers in brackets are the serials of the two tasks. The first text reports an unusable
    // callback, the second the message of the exception that was thrown.
    EXPECT_TRUE(Warned("任务[1]执行失败,任务回调不可用"));
    EXPECT_TRUE(Warned("任务[2]执行失败,错误信息如下:\ncallback broke"));
    // The tasks are done in spite of their callbacks, and the failure of the first does not keep
    // the second reply from being handled.
    EXPECT_TRUE(gone->isDone());
    EXPECT_TRUE(broken->isDone());
    EXPECT_THROW(SvrTask(0, nullptr), corelib::ArgumentException);
}

// Callbacks that send while the tasks are cleared or checked get live tasks.
TEST_F(RequestTest, CallbacksMaySendFromTheClearAndTheCheck) {
    LoggedIn();
    // These are static because the callback below is a plain function pointer and cannot capture
    // locals. They outlive the test, so they are set again before use.
    static TestServer* server;
    static std::shared_ptr<SvrTask> follow;
    static int followCalls;
    server = srv;
    follow = nullptr;
    followCalls = 0;
    // The unary plus turns the lambda into a function pointer. The task it sends carries another
    // callback that only counts, so the chain ends after one step.
    auto again = +[](SvrTask&) {
        follow = server->Send("follow", nullptr, SvrCallback(+[](SvrTask&) { ++followCalls; }));
    };
    // From the check: the time-out's callback sends; the reply completes the new task once.
    auto slow = srv->Send("slow", nullptr, SvrCallback(again));
    ASSERT_TRUE(RunUntil([&] { return slow->isDone(); }, 20));
    ASSERT_NE(follow, nullptr);
    // The timed-out task has left the table and the one sent by its callback is in it, so the
    // count is 1 and not 0 or 2.
    EXPECT_EQ(srv->TaskCount(), 1);
    EXPECT_EQ(srv->GetTask(follow->sn), follow);
    fake().Reply("follow", Tid(follow->sn));
    Frame();
    EXPECT_EQ(followCalls, 1);
    EXPECT_EQ(srv->TaskCount(), 0);

    // From the clear: the new task lives in the emptied table until the next clear.
    follow = nullptr;
    srv->Send("x", nullptr, SvrCallback(again));
    srv->Logout();  // clears (the callback sends while still logged in), then LoginFailed
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(follow->Status(), SvrTask::STARTED);
    // The clear must not touch a task added while it runs: completing it at once could loop for
    // ever with a callback that keeps sending, and dropping it would lose its callback.
    EXPECT_EQ(srv->TaskCount(), 1);
    EXPECT_EQ(srv->GetTask(follow->sn), follow);
    Frame();  // LoginFailed clears every frame: the new task completes once, with 256
    EXPECT_EQ(follow->Code(), 256);
    // One call came from the reply in the first half and one from this clear. The further frame
    // below shows that the repeated clears do not complete the task again.
    EXPECT_EQ(followCalls, 2);
    EXPECT_EQ(srv->TaskCount(), 0);
    Frame();
    EXPECT_EQ(followCalls, 2);
}

TEST_F(RequestTest, ARequestQueuedFromTaskStartDuringTheFlushWaitsItsTurn) {
    Configure();
    srv->Startup();
    srv->Send("A", nullptr, SvrCallback(&Seen));
    srv->Send("B", nullptr, SvrCallback(&Seen));
    int extra = 0;
    // Runs when a task starts. The counter limits it to a single send: the start of B sends the
    // extra request, the start of A does not. The flush must have read its link to A before it
    // frees B's entry, since that entry may be filled anew here.
    srv->onTaskStart = [&](int32_t) {
        if (extra++ == 0) srv->Send("late", nullptr);  // reuses the entry just freed
    };
    ASSERT_TRUE(RunUntil([&] { return srv->Stat() == St::Connecting; }));
    fake().Answer(true);
    ASSERT_TRUE(RunUntil([&] { return !fake().logins.empty(); }));
    fake().zone = "game";
    fake().connected = true;
    fake().LoginOk();
    Frame();
    std::vector<std::string> cmds;
    for (const auto& s : fake().sent) cmds.push_back(s.cmd);
    // "late" goes at once (logged in); the walk still reaches A.
    EXPECT_EQ(cmds, (std::vector<std::string>{"B", "late", "A"}));
    EXPECT_TRUE(srv->QueuedCommands().empty());
}

// Makes a gzip stream with the system's own tool, so that unpacking is also tried on data that
// Encryption::Compress did not write. The text goes through a temporary file and the result is
// read from a pipe.
std::vector<uint8_t> SystemGzip(const std::string& text) {
    // An array and not a pointer to a literal, because mkstemp writes the chosen name over the X
    // characters.
    char path[] = "/tmp/vask-gzip-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    std::vector<uint8_t> out;
    FILE* p = popen((std::string("gzip -c ") + path).c_str(), "r");
    EXPECT_NE(p, nullptr);
    // The character is held in an int so that a data byte of 0xFF stays different from EOF. A
    // narrower type could end the stream early.
    for (int c; (c = fgetc(p)) != EOF;) out.push_back(static_cast<uint8_t>(c));
    pclose(p);
    std::remove(path);
    return out;
}

TEST_F(RequestTest, PayloadTextByPackStyle) {
    const std::string text = "队伍 ready; ✓";
    std::vector<uint8_t> utf8(text.begin(), text.end());
    // The stride says how the compressed bytes are scrambled: 0 serves style 1, which also has to
    // read plain gzip, and EN_SKIP serves style 3. Style 2 is scrambled but not compressed.
    auto packed = [&](int32_t stride) { return *Encryption::Compress(std::string_view(text), stride, 1); };
    std::vector<uint8_t> scrambled = utf8;
    Encryption::Encrypt(std::span<uint8_t>(scrambled));
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::optional<int32_t> p;
    } cases[] = {
        {"no p", utf8, std::nullopt}, {"p 0", utf8, 0},          {"p 1", packed(0), 1},
        {"p 1 system gzip", SystemGzip(text), 1}, {"p 2", scrambled, 2}, {"p 3", packed(Encryption::EN_SKIP), 3},
        {"p 9", utf8, 9},
    };
    // An absent style, 0 and the unknown 9 all read the bytes as plain UTF-8. Each case gets a new
    // object, so no style is carried over from the one before.
    for (const auto& k : cases) {
        TypedObject o;
        o.PutByteArray("dat", k.bytes);
        if (k.p) o.PutInt("p", *k.p);
        EXPECT_EQ(Server::ZqvObjectGetData(o), text) << k.name;
    }
    TypedObject s;
    s.PutUtfString("dat", "plain");
    EXPECT_EQ(Server::ZqvObjectGetData(s), "plain");
    TypedObject none;
    EXPECT_EQ(Server::ZqvObjectGetData(none), std::nullopt);
    TypedObject b;
    b.PutBool("dat", true);
    EXPECT_EQ(Server::ZqvObjectGetData(b), "True");
    b.PutBool("dat", false);
    EXPECT_EQ(Server::ZqvObjectGetData(b), "False");
    b.PutInt("dat", -3);
    EXPECT_EQ(Server::ZqvObjectGetData(b), "-3");
    TypedObject bad;
    bad.PutByteArray("dat", {0x61, 0xff, 0x62});
    // The byte 0xFF cannot occur in UTF-8 and becomes U+FFFD, which is EF BF BD. The literal is
    // split because the letter b would otherwise be read as another hex digit of the escape.
    EXPECT_EQ(Server::ZqvObjectGetData(bad), "a\xEF\xBF\xBD" "b");
    TypedObject broken;
    broken.PutByteArray("dat", {1, 2, 3, 4});
    broken.PutInt("p", 1);
    // Bytes that do not unpack raise an exception, while a missing payload gives nullopt. Callers
    // have to handle the two apart.
    EXPECT_THROW(Server::ZqvObjectGetData(broken), corelib::InvalidDataException);
}

TEST_F(RequestTest, AnOversizedCompressedPayloadFailsWithoutUnpackingIt) {
    // One byte over the limit. The repeated letter packs into very little, so the size of the
    // packed bytes alone cannot reveal that the text is too long.
    const std::string huge(Server::MAX_PAYLOAD_TEXT + 1, 'z');
    TypedObject o;
    o.PutByteArray("dat", *Encryption::Compress(std::string_view(huge), 0, 1));
    o.PutInt("p", 1);
    EXPECT_THROW(Server::ZqvObjectGetData(o), corelib::InvalidDataException);
}

TEST_F(RequestTest, RemoteCallObjectsAndPutData) {
    auto o = Server::CreateZqvObject("Bag.Use", "");
    EXPECT_EQ(*o->GetText("func"), "Bag.Use");
    // The arguments are wrapped as a call that ends in a semicolon, and empty arguments still give
    // the pair of brackets.
    EXPECT_EQ(*o->GetText("dat"), "();");
    EXPECT_EQ(*Server::CreateZqvObject("f", "1,2")->GetText("dat"), "(1,2);");
    TypedObject p;
    Server::ZqvObjectPutData(p, "", true, true);
    EXPECT_EQ(*p.GetText("dat"), ";");
    Server::ZqvObjectPutData(p, "x=1", true, true);
    EXPECT_EQ(*p.GetText("dat"), "x=1");  // plain, whatever the flags
    // No style is written, so the reading side takes the text as plain.
    EXPECT_FALSE(p.Contains("p"));
}

TEST_F(RequestTest, TheEncrypterScramblesStridedOrWholeByTheBodysFlag) {
    ServerPacketEncrypter enc;
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    for (bool compressed : {false, true}) {
        netclient::PacketBody body{bytes, compressed};
        enc.Encrypt(body);
        std::vector<uint8_t> expect = bytes;
        // The expected bytes come from the untouched input. A compressed body is scrambled with
        // the EN_SKIP stride, any other as a whole.
        if (compressed)
            Encryption::Encrypt(std::span<uint8_t>(expect), Encryption::EN_SKIP);
        else
            Encryption::Encrypt(std::span<uint8_t>(expect));
        EXPECT_EQ(body.bytes, expect) << compressed;
        // Undoing it needs the same flag, so the flag has to stay with the body between the two
        // calls.
        enc.Decrypt(body);
        EXPECT_EQ(body.bytes, bytes) << compressed;
    }
}

TEST_F(RequestTest, TheUdpHookDescramblesAndHandsOn) {
    FakeClient client;
    client.udp = std::make_shared<FakeUdp>();
    std::vector<std::vector<uint8_t>> passed;
    client.udp->handler = std::make_shared<const netclient::UdpChannel::DataHandler>(
        [&](std::vector<uint8_t>& d) { passed.push_back(d); });
    // The handler that is already installed becomes the next in line behind the hook, so it has to
    // be there before the injection. A second hook would descramble each packet twice, which is
    // why the repeated call must do nothing.
    ServerPacketEncrypter::Inject(client);
    ServerPacketEncrypter::Inject(client);  // once per client and channel
    EXPECT_EQ(client.udp->installs, 1);
    EXPECT_EQ(std::count(client.calls.begin(), client.calls.end(), "encrypter"), 1);
    const auto& hook = *client.udp->GetDataHandler();

    // Three bytes are a header without payload. Such a packet is dropped with a warning and does
    // not reach the next handler; four bytes are the least that pass.
    std::vector<uint8_t> three{0x40, 0, 0};
    hook(three);
    EXPECT_TRUE(Warned("Too small UDP packet. Len: 3"));
    EXPECT_TRUE(passed.empty());
    std::vector<uint8_t> four{0x40, 0, 1, 0x7f};
    hook(four);
    ASSERT_EQ(passed.size(), 1u);
    EXPECT_EQ(passed[0], (std::vector<uint8_t>{0x00, 0, 1, 0x7f}));
    std::vector<uint8_t> payload{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Bit 0x40 marks a scrambled payload and bit 0x20 selects the strided form. The two bytes
    // after the flags hold the payload's length, high byte first: 0, 10 for ten bytes.
    for (uint8_t flags : {uint8_t{0x40}, uint8_t{0x60}}) {
        std::vector<uint8_t> scrambled = payload;
        if (flags & 0x20)
            Encryption::Encrypt(std::span<uint8_t>(scrambled), Encryption::EN_SKIP);
        else
            Encryption::Encrypt(std::span<uint8_t>(scrambled));
        std::vector<uint8_t> d{flags, 0, 10};
        d.insert(d.end(), scrambled.begin(), scrambled.end());
        hook(d);
        // Only the scramble bit is cleared, so 0x60 becomes 0x20 and the next handler still sees
        // the other bit. Header bytes are not scrambled.
        std::vector<uint8_t> want{static_cast<uint8_t>(flags & ~0x40), 0, 10};
        want.insert(want.end(), payload.begin(), payload.end());
        EXPECT_EQ(passed.back(), want) << int(flags);
    }
    // A new channel gets the hook once more.
    client.udp = std::make_shared<FakeUdp>();
    ServerPacketEncrypter::Inject(client);
    // The count belongs to the new channel, so 1 means that it got its own hook although the
    // client had been injected before.
    EXPECT_EQ(client.udp->installs, 1);
}

}  // namespace
}  // namespace vask::test
