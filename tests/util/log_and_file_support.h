/*
 * Redirects the library's log output into vectors and provides scratch files, so that tests can
 * check messages and file handling without leaving traces. Both guards work by scope: the capture
 * puts the former logger back and the directory is deleted when they are destroyed.
 */
#pragma once
// Test helpers: a logger that records what the library logs, and a temporary directory.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "util/VLogger.h"

namespace vask::util::testing {

struct RecordingLogger : IVLogger {
    std::mutex mutex;
    std::vector<std::string> logs, errors;
    bool throwOnLog = false;
    void Log(std::string_view m) override {
        // Thrown before the lock is taken and before anything is stored, so a failing call leaves
        // no entry. LogError ignores the flag.
        if (throwOnLog) throw std::runtime_error("logger failed");
        std::lock_guard lock(mutex);
        logs.emplace_back(m);
    }
    void LogError(std::string_view m) override {
        std::lock_guard lock(mutex);
        errors.emplace_back(m);
    }
};

// Installs a RecordingLogger for its lifetime and puts the previous logger back.
class LogCapture {
    std::shared_ptr<IVLogger> previous_;
    std::shared_ptr<RecordingLogger> logger_;

public:
    LogCapture() : previous_(VLogger::Logger()), logger_(std::make_shared<RecordingLogger>()) {
        VLogger::SetLogger(logger_);
    }
    ~LogCapture() { VLogger::SetLogger(previous_); }
    RecordingLogger& logger() { return *logger_; }
    // Bound through logger_, so it must stay declared after it. Reading it takes no lock.
    std::vector<std::string>& logs = logger_->logs;
};

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        // The process id separates parallel test runs and the counter separates directories within
        // one run.
        root_ = std::filesystem::temp_directory_path() /
                ("vask_util_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        // Clears what an earlier process with the same id may have left.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    ~TempDir() {
        // Errors go into ec because a destructor must not throw. Access rights are restored first,
        // as a test may have taken them away.
        std::error_code ec;
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(root_, ec);
    }
    std::string Path(std::string_view name) const { return (root_ / name).string(); }
    std::string Write(std::string_view name, std::string_view content) const {
        const std::string p = Path(name);
        // The temporary stream closes at the end of this statement, so the content is in the file
        // before the path is returned.
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path root_;
};

}  // namespace vask::util::testing
