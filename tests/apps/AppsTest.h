#pragma once
// A fixture for the program tests: a fresh folder in the build tree, an empty HOME inside it,
// and the test games packed into it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace vask::testapps {

class AppsTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Runs `argv` with HOME set to the empty home() and XDG_DATA_HOME unset.
    ChildResult Run(std::vector<std::string> argv, std::vector<SignalStep> signals = {});
    // tests/apps/games/<name> packed into a game folder under root(); its path.
    std::filesystem::path PackGame(const std::string& name);
    struct Refusal {
        std::vector<std::string> args;
        std::string says;  // on standard error after "<program name>: "
    };
    // Each case exits 2 with its text on standard error and nothing on standard output.
    void ExpectRefusals(const std::string& program, const std::vector<Refusal>& cases);
    // Every entry under home().
    std::vector<std::string> HomeEntries() const;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path home() const { return root_ / "home"; }

private:
    std::filesystem::path root_;
};

}  // namespace vask::testapps
