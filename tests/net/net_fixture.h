#pragma once
// Shared fixture of the download tests: the local HTTP server, a fresh folder, a capture of the
// engine log and stepping a task the way a per-frame poll does.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/WebDownTask.h"
#include "platform/engine/Log.h"
#include "platform/engine/web/WebRequest.h"
#include "support/HttpTestServer.h"
#include "support/PlayerFolders.h"

namespace net_test {

namespace fs = std::filesystem;
using vask::WebDownTask;
using vask::testsupport::HttpFault;
using vask::testsupport::HttpTestServer;

// Bytes 0..n-1 with a pattern that shows any shift.
inline std::string Pattern(std::size_t n, unsigned salt = 0) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251 + salt) & 0xFF);
    return s;
}

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testsupport::MakeTempRoot("vask_net_");
        logId_ = torvex::EngineLog::threadedMessage().Subscribe([this](const torvex::LogEntry& e) {
            std::lock_guard lock(logMutex_);
            log_.push_back(e);
        });
    }
    void TearDown() override {
        server_.ReleaseSlowBody();
        torvex::EngineLog::threadedMessage().Unsubscribe(logId_);
        WebDownTask::STALL_SECONDS = 30;
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    std::string Url(const std::string& path) const { return server_.Url(path); }
    std::string Dest(const std::string& name) const { return (root_ / name).string(); }

    // Polls the task once per loop, stepping the transfers in between, until it reports done.
    // Records the progress seen after every poll.
    bool Run(WebDownTask& task, std::vector<float>* seen = nullptr) {
        for (long i = 0; i < 20'000'000; ++i) {
            const bool done = task.isDone();
            if (seen) seen->push_back(task.process());
            if (done) return true;
            torvex::WebRequests::StepAll();
            std::this_thread::yield();
        }
        return false;
    }

    // "METHOD range" of every request the server saw.
    std::vector<std::string> Requests() const {
        std::vector<std::string> out;
        for (const auto& r : server_.Requests()) out.push_back(r.method + " " + r.range.value_or("-"));
        return out;
    }

    std::vector<torvex::LogEntry> Log() {
        std::lock_guard lock(logMutex_);
        return log_;
    }
    bool Logged(const std::string& text) {
        for (const auto& e : Log())
            if (e.message == text) return true;
        return false;
    }
    bool LoggedError(const std::string& part) {
        for (const auto& e : Log())
            if (e.type == torvex::LogType::Error && e.message.find(part) != std::string::npos) return true;
        return false;
    }
    bool LoggedContaining(const std::string& part) {
        for (const auto& e : Log())
            if (e.message.find(part) != std::string::npos) return true;
        return false;
    }

    HttpTestServer server_;
    fs::path root_;

private:
    std::mutex logMutex_;
    std::vector<torvex::LogEntry> log_;
    uint64_t logId_ = 0;
};

}  // namespace net_test
