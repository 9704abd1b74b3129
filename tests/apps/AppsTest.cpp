/*
 * Gives each test a directory of its own and runs programs as child processes whose HOME lies
 * inside it, so their files stay apart from the user's. SetUp must run first, since the other
 * helpers build on the root it sets.
 */
#include "AppsTest.h"

namespace vask::testapps {

namespace fs = std::filesystem;

void AppsTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string leaf = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised tests have slashes in their names, which would nest directories: "A/B.C/0"
    // becomes "A_B.C_0".
    for (char& c : leaf)
        if (c == '/') c = '_';
    root_ = fs::path(VASK_BINARY_DIR) / "apps-test-tmp" / leaf;
    // Clears what an earlier run of the same test left behind.
    fs::remove_all(root_);
    fs::create_directories(home());
}

ChildResult AppsTest::Run(std::vector<std::string> argv, std::vector<SignalStep> signals) {
    ChildRun run;
    run.argv = std::move(argv);
    run.env = {"HOME=" + home().string(), "XDG_DATA_HOME"};
    run.signals = std::move(signals);
    return RunChild(run);
}

fs::path AppsTest::PackGame(const std::string& name) {
    const fs::path game = root_ / name;
    auto r = Run({VASK_PACK_SCRIPTS, (fs::path(VASK_TEST_GAMES) / name).string(), (game / "scripts").string()});
    // A failed expectation does not stop the test, so the path is returned even when packing
    // failed.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return game;
}

void AppsTest::ExpectRefusals(const std::string& program, const std::vector<Refusal>& cases) {
    const std::string name = fs::path(program).filename().string();
    for (const auto& c : cases) {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = Run(argv);
        EXPECT_EQ(r.exitCode, 2) << c.says;
        // For a program at "/x/tool" and the text "bad", stderr must contain "tool: bad".
        EXPECT_THAT(r.err, ::testing::HasSubstr(name + ": " + c.says));
        EXPECT_THAT(r.out, ::testing::IsEmpty()) << c.says;
    }
}

std::vector<std::string> AppsTest::HomeEntries() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(home())) out.push_back(e.path().string());
    return out;
}

}  // namespace vask::testapps
