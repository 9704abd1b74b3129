/*
 * Forks a child with its standard output and standard error on two pipes and polls both until they
 * close, sending the signals that fall due and killing the child once its time limit has passed.
 * The child is reaped after that loop, which yields its exit code or signal and its peak memory.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

extern char** environ;

namespace vask::testapps {

namespace {

// A change without '=' removes its variable: the first loop drops the inherited entry with that
// key, and the second adds nothing back.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    auto key = [](const std::string& s) { return s.substr(0, s.find('=')); };
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const auto& c : changes) replaced = replaced || key(c) == key(entry);
        if (!replaced) env.push_back(entry);
    }
    for (const auto& c : changes)
        if (c.find('=') != std::string::npos) env.push_back(c);
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

ChildResult RunChild(const ChildRun& run) {
    std::vector<std::string> argv = run.argv;
    std::vector<std::string> env = ChildEnvironment(run.env);
    // The pointers lead into argv and env, so neither may change before execve.
    std::vector<char*> argp = Pointers(argv), envp = Pointers(env);
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    // While the parent holds a write end, read cannot report the end of the output and the loop
    // would not finish.
    close(outPipe[1]);
    close(errPipe[1]);

    ChildResult result;
    std::size_t nextSignal = 0;
    const auto deadline = std::chrono::steady_clock::now() + run.limit;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (std::chrono::steady_clock::now() > deadline && !result.timedOut) {
            result.timedOut = true;
            kill(pid, SIGKILL);
        }
        // Wakes after at most 100 ms, so the deadline is checked even when the child is silent.
        if (poll(fds, 2, 100) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[65536];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
        // Steps are sent in list order: a later one waits for those before it even if its text is
        // already there.
        while (nextSignal < run.signals.size() && result.err.find(run.signals[nextSignal].whenErrorHas) != std::string::npos)
            kill(pid, run.signals[nextSignal++].signal);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.killedBy = WTERMSIG(status);
    result.peakKiB = usage.ru_maxrss;
    return result;
}

}  // namespace vask::testapps
