#pragma once
// Runs a program as a child process for the tests of the command-line programs: its output
// captured, its environment changed, signals sent when its standard error shows a text, and
// its peak memory read from the kernel's accounting.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace vask::testapps {

struct SignalStep {
    std::string whenErrorHas;  // sent once standard error contains this text
    int signal = 0;
};

struct ChildRun {
    std::vector<std::string> argv;
    // "NAME=value" replaces NAME; "NAME" alone removes it.
    std::vector<std::string> env;
    std::vector<SignalStep> signals;
    std::chrono::seconds limit{120};  // killed after this long
};

struct ChildResult {
    int exitCode = -1;  // -1 when it ended by a signal
    int killedBy = 0;
    bool timedOut = false;
    std::string out;
    std::string err;
    long peakKiB = 0;  // maximum resident set size
};

ChildResult RunChild(const ChildRun& run);

}  // namespace vask::testapps
