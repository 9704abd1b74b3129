// vask-gameserver: the loopback game server of the tests and the demo (docs/gameserver.md).
//
//   vask-gameserver [--scenario FILE] [--port-file PATH] [--record FILE] [--http DIR] [--background]
//   vask-gameserver --stop --port-file PATH
//
// It binds 127.0.0.1 port 0 (TCP and UDP), writes its ports to the port file, and runs until
// its scenario's time or message limit, SIGINT or SIGTERM. With --background it returns once
// the port file is written and the server runs on in a child process; --stop ends that process
// (the pid is in the port file); the background server's messages go to PATH.log. Exit code:
// 0, 1 when the server cannot run, 2 for a wrong command line.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <filesystem>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CommandLine.h"
#include "GameServer.h"
#include "HttpServer.h"

namespace {

struct Options {
    std::string scenario;
    std::string portFile;
    std::string record;
    std::string http;
    double timeLimit = 0;
    bool background = false;
    bool stop = false;
    bool help = false;
};

const std::vector<vask::cli::Option<Options>>& Rows() {
    static const std::vector<vask::cli::Option<Options>> rows = {
        {"--scenario", "FILE", "the scenario (JSON, see docs/gameserver.md); default: answer everything",
         [](Options& o, vask::cli::Args& a) { o.scenario = a.Text(); }},
        {"--port-file", "PATH", "write {\"host\", \"tcp\", \"udp\", \"pid\"} there once listening",
         [](Options& o, vask::cli::Args& a) { o.portFile = a.Text(); }},
        {"--record", "FILE", "append every received message as a JSON line",
         [](Options& o, vask::cli::Args& a) { o.record = a.Text(); }},
        {"--http", "DIR", "also serve the files below DIR over HTTP (HEAD, GET, byte ranges)",
         [](Options& o, vask::cli::Args& a) { o.http = a.Text(); }},
        {"--time-limit", "S", "stop after S seconds (overrides the scenario's)",
         [](Options& o, vask::cli::Args& a) { o.timeLimit = a.Number(0.01, 86400); }},
        {"--background", "", "return once listening; the server runs on in a child process",
         [](Options& o, vask::cli::Args&) { o.background = true; }},
        {"--stop", "", "stop the background server of --port-file",
         [](Options& o, vask::cli::Args&) { o.stop = true; }},
        {"--help", "", "print this text and exit", [](Options& o, vask::cli::Args&) { o.help = true; }},
    };
    return rows;
}

constexpr int kHttpIdleSeconds = 30;

std::atomic<bool> gQuit{false};
void OnSignal(int) { gQuit = true; }

int StopServer(const std::string& portFile) {
    std::ifstream in(portFile);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    const auto at = text.find("\"pid\":");
    if (!in || at == std::string::npos) {
        std::fprintf(stderr, "vask-gameserver: no server pid in %s\n", portFile.c_str());
        return 1;
    }
    const pid_t pid = static_cast<pid_t>(std::stol(text.substr(at + 6)));
    if (pid <= 1 || ::kill(pid, SIGTERM) != 0) return 0;  // already gone
    // The background server removes its port file as it ends.
    for (int i = 0; i < 500 && std::filesystem::exists(portFile); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
}

int Run(const Options& o, int readyFd) {
    gameserver::Scenario sc = o.scenario.empty() ? gameserver::Scenario{} : gameserver::LoadScenario(o.scenario);
    if (o.timeLimit > 0) sc.timeLimit = o.timeLimit;
    gameserver::GameServer server(sc);
    if (!o.record.empty()) {
        const auto folder = std::filesystem::path(o.record).parent_path();
        if (!folder.empty()) std::filesystem::create_directories(folder);
        server.RecordTo(o.record);
    }
    server.Start();
    std::unique_ptr<gameserver::HttpServer> http;
    if (!o.http.empty()) {
        if (!std::filesystem::is_directory(o.http)) throw std::runtime_error("no folder " + o.http + " to serve");
        // A player under load may send a request seconds after it connected.
        http = std::make_unique<gameserver::HttpServer>(kHttpIdleSeconds);
        http->ServeDirectory(o.http);
    }
    if (!o.portFile.empty()) server.WritePortFile(o.portFile, http ? http->port() : 0);
    std::fprintf(stderr, "vask-gameserver: listening on 127.0.0.1 tcp %u udp %u\n", server.TcpPort(), server.UdpPort());
    if (http) std::fprintf(stderr, "vask-gameserver: serving %s over http on port %d\n", o.http.c_str(), http->port());
    if (readyFd >= 0) {
        const char ok = 1;
        if (::write(readyFd, &ok, 1) != 1) return 1;
        ::close(readyFd);
    }
    while (!gQuit && !server.WaitStopped(std::chrono::milliseconds(100))) {
    }
    server.Stop();
    std::fprintf(stderr, "vask-gameserver: stopped after %zu messages\n", server.Records().size());
    std::fflush(stderr);
    if (o.background) {
        std::error_code ec;
        std::filesystem::remove(o.portFile, ec);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    Options o;
    try {
        auto rest = vask::cli::Parse(args, Rows(), o);
        if (!rest.empty()) throw vask::cli::UsageError("unexpected argument '" + rest[0] + "'");
        if ((o.stop || o.background) && o.portFile.empty())
            throw vask::cli::UsageError(std::string(o.stop ? "--stop" : "--background") + ": needs --port-file");
    } catch (const vask::cli::UsageError& e) {
        std::fprintf(stderr, "vask-gameserver: %s\n", e.what());
        return 2;
    }
    if (o.help) {
        std::fputs(vask::cli::Usage("vask-gameserver [options]\n       vask-gameserver --stop --port-file PATH", Rows())
                       .c_str(),
                   stdout);
        return 0;
    }
    if (o.stop) return StopServer(o.portFile);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    int readyFd = -1;
    if (o.background) {
        int fds[2];
        if (::pipe(fds) != 0) return 1;
        const pid_t child = ::fork();
        if (child < 0) return 1;
        if (child > 0) {
            ::close(fds[1]);
            char ok = 0;
            const bool ready = ::read(fds[0], &ok, 1) == 1 && ok == 1;
            if (!ready) {
                int status = 0;
                ::waitpid(child, &status, 0);
                return 1;
            }
            return 0;
        }
        ::close(fds[0]);
        ::setsid();
        readyFd = fds[1];
        // Let go of the caller's terminal and pipes (a caller that captures output would
        // otherwise wait for this process): its messages go to PORTFILE.log.
        std::error_code ec;
        const auto folder = std::filesystem::path(o.portFile).parent_path();
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        const int log = ::open((o.portFile + ".log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (log < 0 || null < 0) return 1;
        ::dup2(null, 0);
        ::dup2(log, 1);
        ::dup2(log, 2);
        ::close(log);
        ::close(null);
    }
    try {
        return Run(o, readyFd);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vask-gameserver: %s\n", e.what());
        return 1;
    }
}
