// The streaming bundle writer: the same bytes as the in-memory writer, nothing left behind when
// a build stops half-way.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/assets/AssetCodec.h"
#include "platform/engine/assets/BundleBuilder.h"
#include "platform/engine/assets/BundleStreamWriter.h"
#include "test_assets_support.h"

using namespace torvex;
using namespace assets_test;

namespace {

namespace fs = std::filesystem;

// Names of the files in `dir`.
std::vector<std::string> Files(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to compare equal to a
    // literal list.
    std::sort(out.begin(), out.end());
    return out;
}

BundleEntry Text(std::string name, std::string_view text) {
    return AssetCodec::Text(std::move(name), std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(BundleStreamWriter, WritesTheBytesOfTheInMemoryWriter) {
    TempDir dir;
    std::string big(3 << 20, '\0');
    // The bytes repeat every 256 positions except that i / 4096 shifts them by one per 4096-byte
    // block: byte 0 is 0, byte 4096 is 28672 + 1, which is 1 modulo 256. Neighbouring blocks
    // therefore differ, and a swapped or repeated block breaks the comparison.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
    WriteAll(dir / "big.bytes", std::vector<std::uint8_t>(big.begin(), big.end()));
    WriteAll(dir / "empty.txt", {});
    BundleContents contents;
    contents.name = "mixed";
    contents.entries = {Text("a", "first"), Text("big", big), Text("empty", ""),
                        AssetCodec::Controller("walk", {"idle", "run"})};
    // The three cases are no trailer, a trailer with its second field empty and one with it set.
    // They share one output path, so the second and third passes also replace a finished file.
    for (const auto& trailer : {std::optional<BundleTrailer>{}, std::optional<BundleTrailer>{BundleTrailer{9, {}}},
                                std::optional<BundleTrailer>{BundleTrailer{9, -5}}}) {
        const fs::path out = dir / "out.torvex3d";
        BundleStreamWriter w(out, "mixed", 4);
        w.Add(contents.entries[0]);
        std::uint64_t lastCopied = 0;
        // The callback overwrites its counter instead of adding to it, so the later check against
        // 3,145,728 holds only if the last report is the running total, not a block size.
        w.AddFile("big", AssetKind::TextAsset, dir / "big.bytes",
                  [](void* c, std::uint64_t n) { *static_cast<std::uint64_t*>(c) = n; }, &lastCopied);
        w.AddFile("empty", AssetKind::TextAsset, dir / "empty.txt");
        w.Add(contents.entries[3]);
        const std::uint64_t size = w.Finish(trailer);
        const auto expected = BundleBuilder::Build(contents, trailer);
        EXPECT_EQ(ReadAll(out), expected);
        EXPECT_EQ(size, expected.size());
        EXPECT_EQ(lastCopied, big.size());
        EXPECT_EQ(Files(dir.path()), (std::vector<std::string>{"big.bytes", "empty.txt", "out.torvex3d"}));
    }
}

TEST(BundleStreamWriter, StoppedBuildLeavesNoFileAndKeepsTheOldOne) {
    TempDir dir;
    const fs::path out = dir / "out.torvex3d";
    WriteAll(out, {1, 2, 3});
    {
        BundleStreamWriter w(out, "b", 2);
        w.Add(Text("a", "x"));
        // Two entries were announced and one was added, so Finish refuses.
        EXPECT_THROW(w.Finish(std::nullopt), corelib::InvalidOperationException);
        EXPECT_THROW(w.AddFile("gone", AssetKind::TextAsset, dir / "missing.txt"), corelib::IOException);
    }
    {
        BundleStreamWriter w(out, "b", 1);
        w.Add(Text("a", "x"));
        // The single announced entry is already in, so one more is refused.
        EXPECT_THROW(w.Add(Text("b", "y")), corelib::InvalidOperationException);
        EXPECT_THROW(w.Add(Text("", "y")), corelib::ArgumentException);
    }
    // Both writers are destroyed by now, so this also covers what their destructors do to the
    // folder and to the earlier file.
    EXPECT_EQ(ReadAll(out), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(Files(dir.path()), std::vector<std::string>{"out.torvex3d"});
}

}  // namespace
