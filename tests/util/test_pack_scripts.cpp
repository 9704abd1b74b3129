// vask-pack-scripts as a program: a write that fails keeps the packed script that was there
// and makes the tool exit non-zero.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "log_and_file_support.h"

namespace {

using vask::util::testing::TempDir;

int Pack(const TempDir& dir, const std::string& limit) {
    const std::string tool = std::string(VASK_BINARY_DIR) + "/apps/player/vask-pack-scripts";
    // The shell ignores the file-size signal so a write over the limit fails with EFBIG.
    const std::string cmd = "bash -c 'trap \"\" XFSZ; " + limit + " exec \"" + tool + "\" \"" + dir.Path("src") +
                            "\" \"" + dir.Path("out") + "\"' > /dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : 128;
}

TEST(PackScripts, AFailedWriteKeepsTheOldFileAndExitsNonZero) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path("src/ui"));
    dir.Write("src/ui/main.lua", "return 'first'\n");
    ASSERT_EQ(Pack(dir, ""), 0);
    const std::string packed = TempDir::Read(dir.Path("out/ui/main.lua"));
    ASSERT_FALSE(packed.empty());

    dir.Write("src/ui/main.lua", "return 'second, which cannot be written'\n");
    EXPECT_NE(Pack(dir, "ulimit -f 0;"), 0);
    EXPECT_EQ(TempDir::Read(dir.Path("out/ui/main.lua")), packed);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path("out/ui"))) ++entries;
    EXPECT_EQ(entries, 1u) << "a temporary file was left";
}

}  // namespace
