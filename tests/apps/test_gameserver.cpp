// vask-gameserver as the demo runs it: in the foreground until its time limit, and in the
// background beside a client until --stop.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "AppsTest.h"
#include "platform/engine/web/WebRequest.h"
#include "platform/netclient/Client.h"

namespace vask::testapps {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

using GameServerToolTest = AppsTest;

std::string ReadText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Finds the quoted name followed by a colon and one space, and reads the number after it. The 4
// covers the two quotes, the colon and the space: for tcp the number starts 3 + 4 = 7 characters
// after the match. A name that is absent gives -1, which the callers' checks for a port above 0
// turn into a failure.
int Member(const std::string& json, const std::string& name) {
    const auto at = json.find("\"" + name + "\": ");
    return at == std::string::npos ? -1 : std::stoi(json.substr(at + name.size() + 4));
}

TEST_F(GameServerToolTest, RunsAScenarioAndStopsByItself) {
    const fs::path scenario = root() / "scenario.json";
    // The short time limit is what ends this foreground run, as no signal or --stop is sent.
    std::ofstream(scenario) << R"({"zone": "cli", "timeLimit": 0.2})";
    // The test does not create the ports folder, so the server has to make it before it writes the
    // file.
    const fs::path ports = root() / "ports" / "server.json";
    auto r = Run({VASK_GAMESERVER, "--scenario", scenario.string(), "--port-file", ports.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("vask-gameserver: listening on 127.0.0.1 tcp "));
    EXPECT_THAT(r.err, HasSubstr("vask-gameserver: stopped after 0 messages"));
    const std::string text = ReadText(ports);
    EXPECT_GT(Member(text, "tcp"), 0) << text;
    EXPECT_GT(Member(text, "udp"), 0) << text;
}

TEST_F(GameServerToolTest, ABackgroundServerAnswersAClientAndRecordsUntilStopped) {
    const fs::path ports = root() / "out" / "gameserver.json";
    const fs::path record = root() / "out" / "record.jsonl";
    // RunChild reads until both pipes are closed, so this returns early only if the background
    // server does not keep the starter's output open. The limit of 60 seconds ends a server that a
    // failed assertion leaves behind.
    auto start = Run({VASK_GAMESERVER, "--background", "--time-limit", "60", "--port-file", ports.string(), "--record",
                      record.string()});
    ASSERT_EQ(start.exitCode, 0) << start.err;
    // Read without waiting: the port file must be complete by the time the starting command
    // returns.
    const int port = Member(ReadText(ports), "tcp");
    ASSERT_GT(port, 0);

    auto client = netclient::CreateClient();
    int logins = 0;
    client->AddEventListener(netclient::EventKind::Login, [&](const netclient::Event&) { ++logins; });
    client->Connect("127.0.0.1", port);
    while (!client->IsConnected() && client->WaitForEvents(std::chrono::seconds(10))) client->ProcessEvents();
    // The loop above also ends when ten seconds pass without an event, so the connection itself
    // still has to be checked.
    ASSERT_TRUE(client->IsConnected());
    client->SendLogin("", "", "game", nullptr);
    while (logins == 0 && client->WaitForEvents(std::chrono::seconds(10))) client->ProcessEvents();
    EXPECT_EQ(logins, 1);
    client.reset();

    auto stop = Run({VASK_GAMESERVER, "--stop", "--port-file", ports.string()});
    EXPECT_EQ(stop.exitCode, 0) << stop.err;
    // A stopped server takes its port file away, so a later reader does not find a port where
    // nobody listens.
    EXPECT_FALSE(fs::exists(ports));
    const std::string lines = ReadText(record);
    EXPECT_THAT(lines, HasSubstr("\"kind\": \"handshake\""));
    EXPECT_THAT(lines, HasSubstr("\"kind\": \"login\""));
    // The handshake and the login are the two messages. A background server writes its text to a
    // log named after the port file, and the closing line must be there once --stop has returned.
    EXPECT_THAT(ReadText(ports.string() + ".log"), HasSubstr("stopped after 2 messages"));
}

// Steps the transfer until it ends; bounded.
bool Finish(torvex::WebRequest& r) {
    // Each turn advances the transfers by one step and yields, so other threads and the server get
    // time to run. A transfer that hangs ends in a false result after 20 million turns.
    for (long i = 0; i < 20'000'000 && !r.isDone(); ++i) {
        torvex::WebRequests::StepAll();
        std::this_thread::yield();
    }
    return r.isDone();
}

// The answer to `request` sent `delay` after connecting to 127.0.0.1:port ("" when the server
// closed the connection first).
std::string AnswerAfter(int port, std::chrono::milliseconds delay, const std::string& request) {
    // Uses a bare socket so that the pause falls between connecting and sending.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return "";
    }
    std::this_thread::sleep_for(delay);
    std::string answer;
    // With MSG_NOSIGNAL, sending to a closed connection returns an error; without it, SIGPIPE
    // would end the whole test program. A send that takes only part of the request counts as no
    // answer.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buf[512];
        // One read of up to 512 bytes is taken, which suits a caller that looks at the status
        // line; a longer answer is cut off.
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) answer.assign(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer;
}

TEST_F(GameServerToolTest, ServesAFolderOverHttp) {
    fs::create_directories(root() / "web" / "sub");
    std::ofstream(root() / "web" / "sub" / "a.bin") << "0123456789";
    // Lies beside the served folder, so it exists but must not be reachable through the server.
    std::ofstream(root() / "secret.txt") << "outside";
    const fs::path ports = root() / "out" / "gameserver.json";
    auto start = Run({VASK_GAMESERVER, "--background", "--time-limit", "60", "--port-file", ports.string(), "--http",
                      (root() / "web").string()});
    ASSERT_EQ(start.exitCode, 0) << start.err;
    const int port = Member(ReadText(ports), "http");
    ASSERT_GT(port, 0) << ReadText(ports);
    const std::string base = "http://127.0.0.1:" + std::to_string(port);

    // The query is not part of the file name: the server has to drop "?1" to find a.bin, whose ten
    // digits give the length 10.
    auto head = torvex::WebRequest::Head(base + "/sub/a.bin?1");
    head->Send();
    ASSERT_TRUE(Finish(*head));
    EXPECT_EQ(head->GetResponseHeader("Content-Length").value_or(""), "10");
    auto range = torvex::WebRequest::Get(base + "/sub/a.bin?2");
    // Both ends of a byte range are included, so 2-5 covers four bytes, "2345".
    range->SetRequestHeader("Range", "bytes=2-5");
    range->Send();
    ASSERT_TRUE(Finish(*range));
    EXPECT_EQ(range->responseCode(), 206);
    EXPECT_EQ(range->downloadHandler()->text(), "2345");
    auto outside = torvex::WebRequest::Get(base + "/../secret.txt");
    outside->Send();
    ASSERT_TRUE(Finish(*outside));
    // secret.txt does exist, so the 404 shows that the path does not lead out of the folder.
    EXPECT_EQ(outside->error().value_or(""), "404 Not Found");
    // A client that sends its request a while after connecting (a player frame under load) is
    // still answered.
    EXPECT_THAT(AnswerAfter(port, std::chrono::milliseconds(2500), "HEAD /sub/a.bin HTTP/1.1\r\nHost: x\r\n\r\n"),
                HasSubstr("HTTP/1.1 200"));

    EXPECT_EQ(Run({VASK_GAMESERVER, "--stop", "--port-file", ports.string()}).exitCode, 0);
    // The folder is checked at the start. If the server ran all the same, the time limit would end
    // it and the exit code would differ from 1.
    auto missing = Run({VASK_GAMESERVER, "--time-limit", "1", "--http", (root() / "nowhere").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_THAT(missing.err, HasSubstr("no folder"));
}

TEST_F(GameServerToolTest, RefusesWrongCommandLinesAndBadScenarios) {
    // A wrong command line exits with 2, while the unusable scenario below, which is found when
    // its content is read, exits with 1.
    ExpectRefusals(VASK_GAMESERVER, {
                                        {{"--colour"}, "unknown option '--colour'"},
                                        {{"--stop"}, "--stop: needs --port-file"},
                                        {{"--time-limit", "0"}, "--time-limit: '0' is not a number"},
                                    });
    const fs::path scenario = root() / "bad.json";
    std::ofstream(scenario) << R"({"login": "perhaps"})";
    auto r = Run({VASK_GAMESERVER, "--scenario", scenario.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("\"login\" must be ok, reject or silent"));
}

}  // namespace
}  // namespace vask::testapps
