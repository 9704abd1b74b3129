// vask-bundle as a user runs it: its command line, refusals, streaming and progress.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AppsTest.h"
#include "platform/engine/assets/BundleBuilder.h"

namespace vask::testapps {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

using BundleToolTest = AppsTest;

const fs::path kSources = fs::path(VASK_TEST_DATA) / "engine_assets" / "bundle_src";

// A file that cannot be opened gives an empty vector, so a missing output shows up as a mismatch
// in the comparisons.
std::vector<std::uint8_t> Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file of `size` zero bytes that takes no disk space.
void Sparse(const fs::path& p, std::uint64_t size) {
    // The temporary creates the file and closes it at the end of the statement; resize_file needs
    // a file that exists.
    std::ofstream{p};
    fs::resize_file(p, size);
}

TEST_F(BundleToolTest, HelpAndVersionExitZeroOnStandardOutput) {
    auto help = Run({VASK_BUNDLE, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_THAT(help.err, IsEmpty());
    for (const char* option : {"--name NAME", "--trailer V [C]", "--progress", "--tree", "--server-records", "--help",
                               "--version"})
        EXPECT_THAT(help.out, HasSubstr(option));
    auto version = Run({VASK_BUNDLE, "--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_THAT(version.out, HasSubstr("vask-bundle "));
}

TEST_F(BundleToolTest, EveryWrongArgumentIsNamedWithExitTwo) {
    const std::string in = kSources.string(), out = (root() / "b.torvex3d").string();
    ExpectRefusals(VASK_BUNDLE, {
        {{in, out, "--trailer", "x"}, "--trailer: 'x' is not a 32-bit number"},
        {{in, out, "--trailer"}, "--trailer: needs a value"},
        {{in, out, "--name"}, "--name: needs a value"},
        {{in, out, "--squash"}, "unknown option '--squash'"},
        {{in}, "missing arguments: a bundle build takes <folder> <output>"},
        {{in, out, "more"}, "unexpected argument 'more'"},
        {{"--tree", in, out}, "missing arguments: --tree takes"},
        {{"--tree", in, out, "v1"}, "--tree: the version 'v1'"},
        {{"--server-records", "--name", "n", in, out}, "--name: only for building a bundle"},
    });
    // Checked once after all the cases, since they share one output path: no refused command line
    // may leave a file there.
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(BundleToolTest, StreamedFileIsTheBundleTheBuilderMakes) {
    const fs::path folder = root() / "src";
    fs::copy(kSources, folder);
    std::ofstream(folder / "notes.txt") << "some notes";
    // An empty file is still an input of a known kind and has to match the builder's result too.
    std::ofstream(folder / "empty.json");
    // The three cases are no trailer, a trailer with its version alone, and one with a second
    // number. That number is given in hexadecimal, so the command line must accept the 0x form.
    // Each run writes over the output of the one before.
    for (const auto& [args, trailer] :
         std::vector<std::pair<std::vector<std::string>, std::optional<torvex::BundleTrailer>>>{
             {{}, std::nullopt},
             {{"--trailer", "7"}, torvex::BundleTrailer{7, std::nullopt}},
             {{"--trailer", "7", "0x12345678"}, torvex::BundleTrailer{7, 0x12345678}}}) {
        const fs::path out = root() / "out.torvex3d";
        std::vector<std::string> argv{VASK_BUNDLE, folder.string(), out.string(), "--name", "b"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto r = Run(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The library builds the same folder under the same bundle name "b" in memory, and the
        // tool's file must equal it byte for byte.
        EXPECT_EQ(Bytes(out), torvex::BundleBuilder::Build(torvex::BundleBuilder::FromFolder(folder, "b"), trailer))
            << testing::PrintToString(args);
    }
}

TEST_F(BundleToolTest, EachFileGoesThroughTheImporterOfItsKind) {
    const fs::path folder = root() / "src";
    fs::create_directories(folder);
    fs::copy_file(kSources / "hero.png", folder / "hero.png");
    std::ofstream(folder / "hero.sprite") << "image = \"hero.png\"\n";
    // The list holds both forms of an atlas member: a sprite "a" cut out by its own rectangle, and
    // "hero", a reference by name to the sprite of hero.sprite.
    std::ofstream(folder / "ui.atlas") << "image = \"hero.png\"\nsprites = [{name = \"a\", rect = (0, 0, 1, 1)}, \"hero\"]\n";
    std::ofstream(folder / "notes.txt") << "n";
    const fs::path out = root() / "out.torvex3d";
    auto r = Run({VASK_BUNDLE, folder.string(), out.string(), "--name", "b"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Bytes(out), torvex::BundleBuilder::Build(torvex::BundleBuilder::FromFolder(folder, "b"), std::nullopt));
    // The four files hero.png, hero.sprite, ui.atlas and notes.txt give one entry each, and the
    // atlas's sprite "a" makes the fifth.
    EXPECT_EQ(torvex::BundleFile::Read(Bytes(out)).entries.size(), 5u);  // the atlas gives its own sprite too
    // The image exists under the plain name in this folder, so the refusal is about the path that
    // leaves the folder. The message has to quote both the sprite file and the path as written.
    std::ofstream(folder / "bad.sprite") << "image = \"../hero.png\"\n";
    r = Run({VASK_BUNDLE, folder.string(), out.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("'" + (folder / "bad.sprite").string() + "': image '../hero.png' must be a file of the same folder"));
}

TEST_F(BundleToolTest, OutputThatIsAnInputIsRefusedAndLeftAlone) {
    const fs::path folder = root() / "src";
    fs::create_directories(folder);
    std::ofstream(folder / "a.txt") << "keep me";
    // The second path is another spelling of the same file, src/../src/a.txt, which a plain
    // comparison of path texts would not recognise.
    for (const fs::path& out : {folder / "a.txt", folder / ".." / "src" / "a.txt"}) {
        auto r = Run({VASK_BUNDLE, folder.string(), out.string()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_THAT(r.err, HasSubstr("the output '" + out.string() + "' is one of the inputs"));
        // The exit code alone would not show whether the file had been opened for writing, and so
        // emptied, before the refusal.
        EXPECT_EQ(Bytes(folder / "a.txt"), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    }
    auto r = Run({VASK_BUNDLE, folder.string(), folder.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("is a folder"));
}

TEST_F(BundleToolTest, ErrorsNameTheFile) {
    const fs::path folder = root() / "src";
    fs::create_directories(folder);
    std::ofstream(folder / "broken.png") << "not a png";
    auto r = Run({VASK_BUNDLE, folder.string(), (root() / "b.torvex3d").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("'" + (folder / "broken.png").string() + "'"));
    // Looks for the output name anywhere in a file name, so a partial file that merely carries it
    // as a part is found as well.
    for (const auto& e : fs::directory_iterator(root())) EXPECT_THAT(e.path().filename().string(), Not(HasSubstr("b.torvex3d")));

    // With the broken image still there, the next run could fail for that reason instead of the
    // name clash.
    fs::remove(folder / "broken.png");
    std::ofstream(folder / "same.txt") << "1";
    // The two files differ in their extension alone and clash as assets, so the message must name
    // both for the user to find them.
    std::ofstream(folder / "same.json") << "2";
    r = Run({VASK_BUNDLE, folder.string(), (root() / "b.torvex3d").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("same.json"));
    EXPECT_THAT(r.err, HasSubstr("same.txt"));

    r = Run({VASK_BUNDLE, (root() / "nowhere").string(), (root() / "b.torvex3d").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("'" + (root() / "nowhere").string() + "' is not a folder"));
}

// A 200 MB text asset is copied in pieces, and a 64 GiB file of no known kind beside it is
// never read: the peak stays far below twice the largest entry.
TEST_F(BundleToolTest, LargeInputIsStreamedAndUnknownFilesAreNotRead) {
    // 200 * 2^20 = 209,715,200 bytes.
    constexpr std::uint64_t kEntry = 200ull << 20;
    const fs::path folder = root() / "src";
    fs::create_directories(folder);
    Sparse(folder / "big.bytes", kEntry);
    Sparse(folder / "huge.raw", 64ull << 30);
    std::ofstream(folder / "small.txt") << "small";
    const fs::path out = root() / "big.torvex3d";
    auto r = Run({VASK_BUNDLE, folder.string(), out.string(), "--progress"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("skipped huge.raw (unknown kind)"));
    // Of the three files, big.bytes and small.txt become entries; huge.raw is skipped and does not
    // count in the total.
    EXPECT_THAT(r.err, HasSubstr("2/2 entries"));
    EXPECT_GT(fs::file_size(out), kEntry);
    // peakKiB is in units of 1024 bytes, and the bound works out at 419,430,400 bytes, or 400 MiB.
    // A tool that held the input and a finished copy of it in memory together would go over it.
    EXPECT_LT(static_cast<std::uint64_t>(r.peakKiB) * 1024, 2 * kEntry) << "peak " << r.peakKiB << " KiB";
    std::printf("vask-bundle peak for a 200 MiB entry: %ld KiB\n", r.peakKiB);
    // Unlike the sparse inputs, the output may take up its full size on disk, so both are removed
    // here.
    fs::remove_all(folder);
    fs::remove(out);
}

TEST_F(BundleToolTest, NoProgressWhenStandardErrorIsNotATerminal) {
    // RunChild makes standard error a pipe, so the tool does not see a terminal, and --progress is
    // not given here.
    auto r = Run({VASK_BUNDLE, kSources.string(), (root() / "b.torvex3d").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.err, Not(HasSubstr("entries,")));
}

}  // namespace
}  // namespace vask::testapps
