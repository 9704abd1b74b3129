// The localisation table: file grammar, language preference, loads through the data hooks and
// the fallback list with the Lua lookup.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/L.h"
#include "core/LuaLocal.h"
#include "platform/corelib/Exceptions.h"
#include "platform/engine/Application.h"
#include "platform/engine/PreferenceStore.h"

namespace vask {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> B(std::string_view s) { return {s.begin(), s.end()}; }

std::map<std::string, std::string> P(std::string_view s) {
    auto b = B(s);
    return L::Parse(b);
}

using Table = std::map<std::string, std::string>;

// The expected maps fix the grammar: CR, LF and CRLF each end a line, a line without an equals
// sign is dropped, and blanks or a byte order mark stay part of the key. With several equals signs
// the key is the piece between the last two, so a=b=c yields b with the value c.
TEST(LocalizationGrammar, Lines) {
    struct Case {
        const char* name;
        std::string_view file;
        Table want;
    } cases[] = {
        {"later line replaces", "a=1\nb=2\na=3\n", {{"a", "3"}, {"b", "2"}}},
        {"last two equals signs", "a=b=c\n", {{"b", "c"}}},
        {"empty key", "=x\n", {{"", "x"}}},
        {"empty value", "k=\n", {{"k", ""}}},
        {"line without equals", "just text\n#k=v\n", {{"#k", "v"}}},
        {"crlf", "a=1\r\nb=2\r\n", {{"a", "1"}, {"b", "2"}}},
        {"lone cr", "a=1\rb=2", {{"a", "1"}, {"b", "2"}}},
        {"no final line end", "a=1\nb=2", {{"a", "1"}, {"b", "2"}}},
        {"final k= without line end", "k=", {{"k", ""}}},
        {"blanks kept", " a = v \t\n", {{" a ", " v \t"}}},
        {"blank lines", "\n\n  \na=1\n\n", {{"a", "1"}}},
        {"bom belongs to the first key", "\xEF\xBB\xBF" "a=1\n", {{"\xEF\xBB\xBF" "a", "1"}}},
        {"no escapes or quotes", "q=\"x\\n\"\n", {{"q", "\"x\\n\""}}},
        {"utf-8 text", "\xE6\x93\x8D=\xE8\xB6\x85\n", {{"\xE6\x93\x8D", "\xE8\xB6\x85"}}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(P(c.file), c.want) << c.name;
}

class LocalizationTest : public ::testing::Test {
protected:
    // The persistent path points at a directory named after the running test before the preference
    // store is unloaded, so a language saved by another test is not read back.
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("vask_l_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        torvex::Application::SetPersistentDataPath(root_.string());
        torvex::PreferenceStore::Unload();
        L::Reset();
        L::SetDataLoads(Loads());
    }
    // A script call may hold references to a test's locals, so it is cleared here. The directory
    // is removed last, after the preference store has been unloaded and the path no longer points
    // to it.
    void TearDown() override {
        LuaLocal::Detach();
        LuaLocal::SetScriptCall(nullptr);
        L::Reset();
        torvex::PreferenceStore::Unload();
        torvex::Application::SetPersistentDataPath("");
        fs::remove_all(root_);
    }
    // Files by language: the downloaded data file and the packaged one.
    L::DataLoads Loads() {
        // The pack chosen last through setSub decides which entry both loaders look up. A missing
        // entry gives nullopt and an entry with empty text gives zero bytes, two cases the tests
        // tell apart.
        L::DataLoads d;
        d.setSub = [this](const std::string& sub) { subs_.push_back(sub); };
        d.loadExtData = [this](const std::string& name, bool enc) -> L::Bytes {
            // The name is logged before the lookup, so a miss is recorded too. The suffix marks a
            // set enc flag; the expected lists carry no suffix and so also check that the flag is
            // false.
            reads_.push_back("ext:" + name + (enc ? ":enc" : ""));
            auto it = ext_.find(subs_.empty() ? "" : subs_.back());
            if (it == ext_.end()) return std::nullopt;
            return B(it->second);
        };
        d.loadInData = [this](const std::string& path, bool enc) -> L::Bytes {
            reads_.push_back("in:" + path + (enc ? ":enc" : ""));
            auto it = in_.find(subs_.empty() ? "" : subs_.back());
            if (it == in_.end()) return std::nullopt;
            return B(it->second);
        };
        return d;
    }
    fs::path root_;
    std::vector<std::string> subs_, reads_;
    std::map<std::string, std::string> ext_, in_;
};

TEST_F(LocalizationTest, NoTableNoFallbackGivesNullAndFormatGivesTheKey) {
    EXPECT_FALSE(L::Get("sure").has_value());
    EXPECT_FALSE(L::Sure().has_value());
    // Get reports the missing key as no value, but Format takes the key itself as its result and
    // leaves {0} unfilled.
    EXPECT_EQ(L::Format("lab {0}", 5), "lab {0}");
}

TEST_F(LocalizationTest, LoadSelectsTheSubPackAndPrefersTheDownloadedFile) {
    ext_["en"] = "sure=OK\nhi=Hello {0} and {1}\n";
    in_["en"] = "sure=packaged\n";
    L::Load();
    EXPECT_EQ(subs_, std::vector<std::string>{"en"});
    // A single entry shows that the packaged file is not read once the downloaded one has content.
    EXPECT_EQ(reads_, std::vector<std::string>{"ext:dat_local.dat"});
    EXPECT_EQ(L::Sure(), "OK");
    EXPECT_EQ(L::Format("hi", "A", 2), "Hello A and 2");
    // The pattern names {1} but one argument is given, so formatting throws instead of leaving the
    // placeholder in the text.
    EXPECT_THROW(L::Format("hi", "A"), corelib::FormatException);
}

TEST_F(LocalizationTest, EmptyDownloadedFileFallsBackToThePackagedOne) {
    ext_["en"] = "";
    in_["en"] = "cancel=Cancel\n";
    L::Load();
    // Zero bytes count as a miss, so both loaders are asked within the same load, the downloaded
    // file first.
    EXPECT_EQ(reads_, (std::vector<std::string>{"ext:dat_local.dat", "in:Data/dat_local"}));
    EXPECT_EQ(L::Cancel(), "Cancel");
}

TEST_F(LocalizationTest, FailedLoadKeepsTheOldTable) {
    in_["en"] = "exit=Exit\n";
    L::Load();
    ASSERT_EQ(L::Exit(), "Exit");
    L::SetLanguage("fr");  // neither file for "fr"
    // The pack has switched to fr although no table was found for it, so the chosen language and
    // the table in use can differ.
    EXPECT_EQ(subs_.back(), "fr");
    EXPECT_EQ(L::Exit(), "Exit");
    in_["de"] = "";
    L::SetLanguage("de");  // an empty file
    EXPECT_EQ(L::Exit(), "Exit");
    in_["ja"] = "retry=R\n";
    L::SetLanguage("ja");  // replaced whole
    // A successful load replaces the map and does not merge into it: the exit key came from the en
    // table and is absent from the ja one.
    EXPECT_FALSE(L::Exit().has_value());
    EXPECT_EQ(L::Retry(), "R");
}

TEST_F(LocalizationTest, LanguageIsReadFromAndWrittenToThePreferences) {
    EXPECT_EQ(L::Language(), "en");
    torvex::PreferenceStore::SetString("language", "");
    L::Reset();
    EXPECT_EQ(L::Language(), "en");
    torvex::PreferenceStore::SetString("language", "zh");
    L::Reset();
    EXPECT_EQ(L::Language(), "zh");
    torvex::PreferenceStore::SetString("language", "ko");
    // The stored value is now ko, but zh was read after the last Reset and is kept until the next
    // one.
    EXPECT_EQ(L::Language(), "zh");  // cached
}

TEST_F(LocalizationTest, SettingTheLanguagePersistsAcrossARestart) {
    L::SetLanguage("fr");
    EXPECT_EQ(subs_, std::vector<std::string>{"fr"});
    // Dropping both the store's and L's state in memory stands for the restart, so fr has to come
    // from what SetLanguage saved.
    torvex::PreferenceStore::Unload();
    L::Reset();
    EXPECT_EQ(L::Language(), "fr");
}

TEST_F(LocalizationTest, SettingTheSameNullOrEmptyLanguageDoesNothing) {
    EXPECT_EQ(L::Language(), "en");
    L::SetLanguage("en");
    L::SetLanguage(std::nullopt);
    L::SetLanguage("");
    EXPECT_TRUE(subs_.empty());
    // Reading the default en does not store it, and neither does setting it again, so the key is
    // still absent.
    EXPECT_FALSE(torvex::PreferenceStore::HasKey("language"));
}

TEST_F(LocalizationTest, WithoutDataLoadsNothingIsRead) {
    // With the hooks left unset, Load returns quietly and leaves no table behind.
    L::SetDataLoads({});
    EXPECT_NO_THROW(L::Load());
    EXPECT_FALSE(L::hasTable());
}

TEST_F(LocalizationTest, FallbackListAnswersMissingKeysLastHandlerWins) {
    in_["en"] = "view=View\n";
    L::Load();
    std::vector<std::string> order;
    uint64_t a = L::AddFallback([&](const std::string& k) -> L::Text {
        order.push_back("a");
        return "A:" + k;
    });
    uint64_t b = L::AddFallback([&](const std::string&) -> L::Text {
        order.push_back("b");
        return std::nullopt;
    });
    EXPECT_EQ(L::View(), "View");
    // A key found in the table is answered without asking the handlers.
    EXPECT_TRUE(order.empty());
    // Both handlers run in the order they were added and the last answer counts, even an empty
    // one: a gives A:x, then the nullopt from b replaces it.
    EXPECT_FALSE(L::Get("x").has_value());
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
    L::RemoveFallback(b);
    EXPECT_EQ(L::Get("x"), "A:x");
    // The missing key n={0} is answered with A:n={0}, and that answer then serves as the pattern
    // which 3 fills.
    EXPECT_EQ(L::Format("n={0}", 3), "A:n=3");
    L::RemoveFallback(a);
    EXPECT_FALSE(L::Get("x").has_value());
}

TEST_F(LocalizationTest, LuaLookupAnswersTheKeyUntilTheHostFillsIt) {
    LuaLocal::Attach();
    LuaLocal::Attach();
    // The second Attach adds nothing, so the single Detach below is enough to remove the lookup.
    EXPECT_EQ(L::fallbackCount(), 1u);
    EXPECT_EQ(L::Get("\xE6\x93\x8D\xE4\xBD\x9C\xE8\xB6\x85\xE6\x97\xB6"), "\xE6\x93\x8D\xE4\xBD\x9C\xE8\xB6\x85\xE6\x97\xB6");
    // With no script call set, the lookup hands back the key it was asked for, here the one behind
    // Loading.
    EXPECT_EQ(L::Loading(), "loading");

    std::vector<std::string> asked;
    LuaLocal::SetScriptCall([&](const std::string& k) -> std::optional<std::string> {
        asked.push_back(k);
        if (k == "boom") throw std::runtime_error("lua: attempt to call a nil value");
        if (k == "num") return std::nullopt;  // the script answered something that is not a text
        return "script:" + k;
    });
    EXPECT_EQ(L::Get("title"), "script:title");
    EXPECT_EQ(L::Get("num"), "num");
    // A nullopt from the script turns into the key, but an exception passes through Get to the
    // caller. The key boom still appears in asked because it is noted before the throw.
    EXPECT_THROW(L::Get("boom"), std::runtime_error);
    EXPECT_EQ(asked, (std::vector<std::string>{"title", "num", "boom"}));

    LuaLocal::Detach();
    EXPECT_FALSE(LuaLocal::attached());
    EXPECT_FALSE(L::Get("title").has_value());
}

// The literals are repeated here so that a changed key or code fails the test instead of passing
// unnoticed.
TEST(LocalizationConstants, KeysAndCodes) {
    EXPECT_STREQ(L::ERR_RESOLUTION_NOT_SUPPORTED, "err_1001");
    EXPECT_STREQ(L::ERR_GENERIC, "err_1021");
    EXPECT_STREQ(L::TIP_COPY_SUCCESS, "tip_1009");
    EXPECT_EQ(ErrorCode::Connect, 1001);
    EXPECT_EQ(ErrorCode::Login, 1002);
    EXPECT_EQ(ErrorCode::Unknown, 255);
    EXPECT_EQ(ErrorCode::Hidden, 256);
}

}  // namespace
}  // namespace vask
