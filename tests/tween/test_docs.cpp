// docs/tween.md names exactly the keys the parser takes, per operation.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "platform/tween/Tween.h"

namespace tween {
namespace {

// Operation name -> keys of the tables under the headings that name it ("Every operation" for
// all).
std::map<std::string, std::set<std::string>> DocumentedKeys() {
    // Collects the argument keys that docs/tween.md lists for each operation and compares them
    // with what NamedArgKeys returns. The reader walks the text line by line, remembers the
    // operations named by the latest "### " heading, and adds each table row's key to all of them.
    // The test then needs equal sets for every operation, so a key missing on either side fails.
    std::ifstream in(std::string(VASK_TEST_DATA) + "/../../docs/tween.md");
    EXPECT_TRUE(in) << "docs/tween.md";
    std::map<std::string, std::set<std::string>> out;
    std::vector<std::string> current;
    bool inNamedArgs = false;
    std::string line;
    auto all = [] {
        std::vector<std::string> v;
        for (int i = 0; i < kOperationCount; ++i) v.emplace_back(OperationName(static_cast<Operation>(i)));
        return v;
    };
    while (std::getline(in, line)) {
        // A "### " line does not match here because its third character is not a space, so
        // subheadings leave the section flag as it is.
        if (line.rfind("## ", 0) == 0) inNamedArgs = line == "## Named arguments";
        if (!inNamedArgs) continue;
        if (line.rfind("### ", 0) == 0) {
            current.clear();
            const std::string names = line.substr(4);
            if (names == "Every operation") {
                current = all();
                continue;
            }
            std::stringstream ss(names);
            std::string name;
            // One heading may name several operations: "### A, B" gives "A" and "B", as the blanks
            // after a comma are stripped.
            while (std::getline(ss, name, ',')) {
                while (!name.empty() && name.front() == ' ') name.erase(0, 1);
                current.push_back(name);
            }
            continue;
        }
        if (line.rfind("| `", 0) == 0) {
            // The row prefix is three characters long, so the key starts at index 3 and runs to
            // the next backtick.
            const auto end = line.find('`', 3);
            const std::string key = line.substr(3, end - 3);
            for (const auto& op : current) out[op].insert(key);
        }
    }
    return out;
}

TEST(TweenDocs, TheKeysOfEveryOperationAreTheKeysTheParserTakes) {
    const auto documented = DocumentedKeys();
    for (int i = 0; i < kOperationCount; ++i) {
        const auto op = static_cast<Operation>(i);
        std::set<std::string> parsed;
        for (auto k : NamedArgKeys(op)) parsed.emplace(k);
        auto it = documented.find(std::string(OperationName(op)));
        // This must stop the test, since the next line dereferences the iterator.
        ASSERT_NE(it, documented.end()) << OperationName(op) << " has no table";
        EXPECT_EQ(it->second, parsed) << OperationName(op);
    }
}

}  // namespace
}  // namespace tween
