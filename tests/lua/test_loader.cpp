// The script loader: search patterns, require, the missing-file error.

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "LuaTestUtil.h"

namespace {

namespace fs = std::filesystem;
using luatest::LuaTest;

// Builds a small script tree in a temporary directory and points the shared ScriptLoader at it, so
// lookups and loads run against known files. The base SetUp runs before the files and the search
// path are prepared, and the base TearDown runs before the directory is removed. The last two
// tests use loaders of their own, one serving scripts from memory and one only parsing a path
// string.
class LoaderTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        dir = fs::temp_directory_path() / ("luart_loader_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir / "ui");
        // The script counts its own runs in loaded_main, which makes a second execution visible.
        Write("ui/main.lua", "loaded_main = (loaded_main or 0) + 1; return { name = 'main' }");
        Write("top.lua", "top_ran = true");
        auto loader = luart::ScriptLoader::Instance();
        // Clearing first leaves one pattern, which the exact error text in the missing-file test
        // depends on.
        loader->ClearSearchPaths();
        loader->AddSearchPath((dir / "?.lua").string());
    }
    void TearDown() override {
        LuaTest::TearDown();
        fs::remove_all(dir);
    }
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    fs::path dir;
};

TEST_F(LoaderTest, FindsFilesThroughPatterns) {
    auto loader = luart::ScriptLoader::Instance();
    EXPECT_EQ(loader->FindFile("ui/main"), (dir / "ui/main.lua").string());
    // An extension already present is not doubled, and the backslash form below ends at the same
    // path.
    EXPECT_EQ(loader->FindFile("ui/main.lua"), (dir / "ui/main.lua").string());
    EXPECT_EQ(loader->FindFile("ui\\main.lua"), (dir / "ui/main.lua").string());
    EXPECT_EQ(loader->FindFile((dir / "top").string()), (dir / "top.lua").string());  // rooted
    EXPECT_EQ(loader->FindFile("nothing"), "");
}

TEST_F(LoaderTest, RequireTurnsDotsIntoSlashes) {
    Run("m = require('ui.main').name; again = require('ui.main').name");
    EXPECT_EQ(GlobalString("m"), "main");
    // The second require returns the cached module, so the file ran once and the counter is 1.
    EXPECT_EQ(GlobalNumber("loaded_main"), 1);
    state->DoFile("top");
    EXPECT_TRUE(GlobalBool("top_ran"));
    Run("dofile('top.lua'); f = loadfile('ui/main')");
    lua_getglobal(L, "f");
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_pop(L, 1);
}

TEST_F(LoaderTest, MissingFileNamesTheSearchedPaths) {
    try {
        state->DoFile("lost");
        FAIL();
    } catch (const luart::LuaException& e) {
        // One "no file" line appears for each pattern tried, here just one, with the question mark
        // replaced by the name.
        EXPECT_EQ(e.Message(), "cannot open lost: No such file or directory\n\tno file '" + (dir / "lost.lua").string() + "'");
    }
    EXPECT_NE(ErrorOf("require('lost.mod')").find("no file '" + (dir / "lost/mod.lua").string() + "'"), std::string::npos);
}

TEST_F(LoaderTest, HostLoaderReplacesTheSingletonAndServesEveryLoad) {
    struct MemoryLoader : luart::ScriptLoader {
        std::optional<luart::Bytes> ReadFile(const std::string& name) override {
            // The name arrives with its dot already turned into a slash, so 'virtual.mod' matches
            // here; nullopt means not found.
            if (name != "virtual/mod") return std::nullopt;
            std::string text = "return 99";
            return luart::Bytes(text.begin(), text.end());
        }
    };
    auto mine = luart::ScriptLoader::Install(std::make_shared<MemoryLoader>());
    EXPECT_EQ(luart::ScriptLoader::Instance(), mine);
    Run("v = require('virtual.mod')");
    EXPECT_EQ(GlobalNumber("v"), 99);
    mine->Dispose();
    EXPECT_EQ(luart::ScriptLoader::Current(), nullptr);
}

TEST(LuaPathTest, LuaPathEntriesAreSplitAndCleaned) {
    struct Plain : luart::ScriptLoader {};
    Plain loader;
    loader.AddLuaPath(";a\\?.lua;;b/?.lua;a/?.lua;");
    // Empty entries vanish and the backslash becomes a slash, leaving a, b, a; the repeat is
    // dropped and the order kept.
    EXPECT_EQ(loader.SearchPaths(), (std::vector<std::string>{"a/?.lua", "b/?.lua"}));
}

}  // namespace
