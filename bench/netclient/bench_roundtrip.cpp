// Request -> reply round trips through the client, its pump and the loopback game server,
// against a raw Asio TCP echo of the same byte counts (a length prefix, then the bytes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "GameServer.h"
#include "platform/netclient/Client.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sorts the caller's samples in place and takes the one at size / 2: index 2 of five, and the
// upper middle one of four. No samples gives 0 instead of a read past the end. Bytes count twice,
// once for each direction, so 1,000 passes of 200 bytes report 400,000.
void Report(benchmark::State& state, std::vector<double>& us, size_t bytes) {
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us.empty() ? 0 : us[us.size() / 2];
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes * 2));
}

void BM_ClientRoundTrip(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    gameserver::GameServer server;
    server.Start();
    auto c = netclient::CreateClient();
    int replies = 0;
    // The listeners write these plain variables and the wait loops read them, which relies on
    // events being delivered inside ProcessEvents on this thread.
    bool up = false, in = false;
    c->AddEventListener(netclient::EventKind::Connection, [&](const netclient::Event& e) { up = e.success; });
    c->AddEventListener(netclient::EventKind::Login, [&](const netclient::Event&) { in = true; });
    c->AddEventListener(netclient::EventKind::ExtensionResponse, [&](const netclient::Event&) { ++replies; });
    // Listeners are added before connecting so that no event is missed. Login is sent only after
    // the connection wait ends.
    c->Connect("127.0.0.1", server.TcpPort());
    while (!up && c->WaitForEvents(std::chrono::seconds(10))) c->ProcessEvents();
    c->SendLogin("", "", "game", nullptr);
    while (!in && c->WaitForEvents(std::chrono::seconds(10))) c->ProcessEvents();
    auto params = netclient::TypedObject::Create();
    params->PutInt("tid", 1);
    // n covers this text alone; the other fields and the framing add bytes that the throughput
    // figure leaves out.
    params->PutUtfString("dat", std::string(n, 'x'));
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // replies is a running total and isn't reset: with two answers so far, this pass waits for
        // the third.
        const int want = replies + 1;
        c->SendExtension("echo", params);
        while (replies < want && c->WaitForEvents(std::chrono::seconds(10))) c->ProcessEvents();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    Report(state, us, n);
}
// Wall time is used because the thread mostly waits, and CPU time would hide that.
BENCHMARK(BM_ClientRoundTrip)->Arg(200)->Arg(4096)->Arg(1 << 20)->UseRealTime();

void BM_RawAsioEcho(benchmark::State& state) {
    using asio::ip::tcp;
    const size_t n = static_cast<size_t>(state.range(0));
    asio::io_context io;
    // Port 0 lets the system pick a free one. The acceptor already listens here, so the client can
    // connect before the echo thread reaches accept.
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    std::thread echo([&] {
        tcp::socket s = acceptor.accept();
        // Turns off Nagle's delay, which could hold back small writes; the client end does the
        // same.
        s.set_option(tcp::no_delay(true));
        std::vector<uint8_t> buf;
        std::array<uint8_t, 4> len{};
        asio::error_code ec;
        // A closed connection makes the read return fewer than 4 bytes, which ends the thread.
        while (asio::read(s, asio::buffer(len), ec) == 4) {
            // The prefix is big-endian: 0, 0, 16, 0 means 4,096. Widening to size_t first keeps a
            // high first byte from overflowing int.
            const size_t m = (size_t{len[0]} << 24) | (size_t{len[1]} << 16) | (size_t{len[2]} << 8) | len[3];
            buf.resize(m);
            if (asio::read(s, asio::buffer(buf), ec) != m) break;
            // Prefix and body go out in one gathered write, without copying them together.
            std::vector<asio::const_buffer> out{asio::buffer(len), asio::buffer(buf)};
            asio::write(s, out, ec);
            if (ec) break;
        }
    });
    tcp::socket c(io);
    c.connect(acceptor.local_endpoint());
    c.set_option(tcp::no_delay(true));
    std::vector<uint8_t> body(n, 'x'), back(n);
    const std::array<uint8_t, 4> len{uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    std::array<uint8_t, 4> lenBack{};
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::vector<asio::const_buffer> out{asio::buffer(len), asio::buffer(body)};
        asio::write(c, out);
        asio::read(c, asio::buffer(lenBack));
        asio::read(c, asio::buffer(back));
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    // Closing must come before join, as it is what ends the echo thread's read; otherwise join
    // would wait forever.
    c.close();
    echo.join();
    Report(state, us, n);
}
BENCHMARK(BM_RawAsioEcho)->Arg(200)->Arg(4096)->Arg(1 << 20)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
