// The server component's per-frame step while logged in with nothing to do, beside a loop of
// empty virtual calls; a flush of 1,000 queued requests and a task check over 10,000 started
// tasks, beside plain loops over a std::vector of the same entries.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "net/FakeClient.h"  // tests/net
#include "net/Server.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"

namespace {
// Drives a Server through connect and login against a FakeClient held by Rig, then times idle
// frames, a queue flush and a task check. Rig's constructor stops with the login still unanswered,
// where requests queue; LogIn takes it on to the logged-in state. The replaced operator new adds
// to gAllocs for the whole program, so a benchmark reads it before and after its loop and reports
// the difference.
std::atomic<long> gAllocs{0};
}  // namespace

// Counts heap allocations; frees go to free() as the allocations came from malloc().
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    // Relaxed order is enough because the counter guards no other data. The default array new
    // calls this operator, so arrays are counted too.
    gAllocs.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, so a zero-size request asks
    // for one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using vask::Server;
using vask::test::FakeClient;

// The using declaration makes OnCheckTask callable from the benchmarks, so the check can be timed
// without the rest of Update.
class BenchServer : public Server {
public:
    using Server::OnCheckTask;
};

// Members are destroyed in reverse order, so player must stay first to outlive the object and its
// server. srv is a raw pointer into obj's component. A Rig must stay where it was built, as the
// factory holds its address.
struct Rig {
    torvex::Player player;
    torvex::Ref<torvex::SceneObject> obj = torvex::SceneObject::Create("server");
    BenchServer* srv = obj->AddComponent<BenchServer>().Get();
    std::shared_ptr<FakeClient> fake;

    Rig() {
        Server::SetClientFactory([this] {
            fake = std::make_shared<FakeClient>();
            fake->self = fake;
            return fake;
        });
        srv->heartBeatInterval = 0;
        srv->Configure("127.0.0.1", 4000, "game", 0, false, false);
        srv->Startup();
        srv->Update();  // connect
        // The connect result has to arrive between the two updates: the first one connects, the
        // second reads this answer and sends the login.
        fake->Answer(true);
        srv->Update();  // Login, login sent
    }
    void LogIn() {
        fake->LoginOk();
        srv->Update();
    }
    // The factory is static and captured this Rig, so it is cleared before the members go. For the
    // same reason only one Rig may exist at a time.
    ~Rig() { Server::SetClientFactory(nullptr); }
};

void BM_ServerStepLoginedIdle(benchmark::State& state) {
    Rig rig;
    rig.LogIn();
    if (rig.srv->Stat() != Server::Status::Logined) state.SkipWithError("not logged in");
    // Read after the login, so setup allocations stay out of the figure: 3,000 new allocations
    // over 1,000 frames would give 3.
    const long before = gAllocs.load();
    for (auto _ : state) rig.srv->Update();
    state.counters["allocs_per_frame"] =
        static_cast<double>(gAllocs.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ServerStepLoginedIdle);

struct Base {
    virtual ~Base() = default;
    virtual void Step() {}
};
struct Derived final : Base {
    void Step() override { benchmark::ClobberMemory(); }
};

void BM_EmptyVirtualCall(benchmark::State& state) {
    std::unique_ptr<Base> b = std::make_unique<Derived>();
    // The pointer itself is volatile, so it is reloaded on each pass and the compiler can't
    // resolve the call to Derived at compile time.
    Base* volatile p = b.get();
    for (auto _ : state) p->Step();
}
BENCHMARK(BM_EmptyVirtualCall);

void BM_Flush1000Queued(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // A flush empties the queue and leaves the login state, so each pass needs a new Rig,
        // built off the clock.
        Rig rig;  // in Login: requests queue
        for (int i = 0; i < 1000; ++i) rig.srv->Send("q", nullptr);
        rig.fake->LoginOk();
        state.ResumeTiming();
        rig.srv->Update();  // the login event, then the flush
        state.PauseTiming();
        if (rig.fake->sent.size() != 1000) state.SkipWithError("not flushed");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Flush1000Queued)->Unit(benchmark::kMicrosecond);

struct PlainReq {
    std::string cmd;
    std::shared_ptr<netclient::TypedObject> dat;
    int32_t tsn = 0;
};

void BM_PlainVectorSend1000(benchmark::State& state) {
    FakeClient sink;
    for (auto _ : state) {
        state.PauseTiming();
        // Without clearing, the sink would grow by 1,000 records per pass.
        sink.sent.clear();
        sink.calls.clear();
        std::vector<PlainReq> reqs(1000, PlainReq{"q", nullptr, 0});
        state.ResumeTiming();
        for (auto it = reqs.rbegin(); it != reqs.rend(); ++it)
            sink.SendExtension(it->cmd, it->dat ? it->dat : netclient::TypedObject::Create());
        reqs.clear();
    }
}
BENCHMARK(BM_PlainVectorSend1000)->Unit(benchmark::kMicrosecond);

void BM_TaskCheck10000Started(benchmark::State& state) {
    Rig rig;
    rig.LogIn();
    // The unary plus turns the lambda into a plain function pointer for SvrCallback.
    for (int i = 0; i < 10000; ++i) rig.srv->Send("q", nullptr, vask::SvrCallback(+[](vask::SvrTask&) {}));
    if (rig.srv->TaskCount() != 10000) state.SkipWithError("tasks missing");
    for (auto _ : state) rig.srv->OnCheckTask();
}
BENCHMARK(BM_TaskCheck10000Started)->Unit(benchmark::kMicrosecond);

void BM_PlainVectorCheck10000(benchmark::State& state) {
    std::vector<std::shared_ptr<vask::SvrTask>> tasks;
    for (int i = 1; i <= 10000; ++i) {
        tasks.push_back(std::make_shared<vask::SvrTask>(i, nullptr));
        tasks.back()->Start(10);
    }
    // The time is read once, so the loop measures only the expiry tests.
    const float now = Server::RunTime();
    for (auto _ : state) {
        int expired = 0;
        for (auto& t : tasks) expired += t->Expire(now) ? 1 : 0;
        benchmark::DoNotOptimize(expired);
    }
}
BENCHMARK(BM_PlainVectorCheck10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
