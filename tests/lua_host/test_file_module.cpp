/*
 * Runs the Lua File table against real files in a temporary directory and compares the results
 * with bytes read and written through plain C++ streams. SetUp gives Lua the directory as the
 * global D, so D .. '/a.txt' in a script and P("a.txt") in C++ name the same file. Expected
 * contents come straight from util::Encryption and util::CRC, which pins the layout on disk and
 * not just the round trip. Failures show up as warnings in log, so a test that counts them clears
 * it once earlier steps have logged something.
 */
#include <filesystem>
#include <fstream>

#include "test_worker_fixture.h"
#include "platform/lua/NativeTypes.h"
#include "util/CRC.h"
#include "util/Encryption.h"

namespace vask::test {
namespace {

namespace fs = std::filesystem;
using util::Bytes;

// Gives every test a directory of its own, named after the process id and the test, so that test
// processes running side by side do not touch each other's files.
class FileModuleTest : public MainStateTest {
protected:
    // The base SetUp comes first because Run needs a working Lua state.
    void SetUp() override {
        MainStateTest::SetUp();
        dir = fs::temp_directory_path() /
              ("vask_file_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so leftovers of an interrupted run are removed before
        // the directory is created.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The path goes into a single-quoted Lua string unescaped, so it must not contain a quote
        // or a backslash.
        Run("D = '" + dir.string() + "'");
    }
    void TearDown() override {
        fs::remove_all(dir);
        MainStateTest::TearDown();
    }
    std::string P(const std::string& name) const { return (dir / name).string(); }
    // A file that cannot be opened reads as empty, so a comparison with non-empty bytes still
    // fails as it should.
    static Bytes ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Binary mode keeps line ends and zero bytes exactly as given.
    static void WriteAll(const std::string& path, const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Copies the full length of the string, but a literal passed directly has already been cut at
    // its first zero byte; such text needs an explicit length.
    static Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

    fs::path dir;
};

TEST_F(FileModuleTest, PlainTextAndBytesRoundTrip) {
    // Lua sees the escape \0, so the text is five bytes with a zero in the middle. Code that
    // treated it as a C string would write just the h.
    Run("ok = File.WriteText(D .. '/a.txt', 'h\\0llo')");
    EXPECT_EQ(Eval("ok"), "true");
    EXPECT_EQ(Eval("File.ReadText(D .. '/a.txt') == 'h\\0llo'"), "true");
    WriteAll(P("bom.txt"), B("\xEF\xBB\xBFtext"));
    EXPECT_EQ(Eval("File.ReadText(D .. '/bom.txt')"), "text") << "a leading byte-order mark is dropped";
    EXPECT_EQ(Eval("File.ReadText(D .. '/missing.txt')"), "nil");

    Run("bytes = File.ReadByte(D .. '/a.txt')");
    auto bytes = Global<luart::ByteArray>("bytes");
    ASSERT_TRUE(bytes);
    // The length 5 is spelled out because the literal would otherwise end at the zero byte.
    EXPECT_EQ(bytes->Bytes(), B(std::string("h\0llo", 5)));
    EXPECT_EQ(Eval("File.WriteByte(D .. '/b.bin', bytes)"), "true");
    EXPECT_EQ(ReadAll(P("b.bin")), bytes->Bytes());
    EXPECT_EQ(Eval("File.WriteByte(D .. '/c.bin', 'a string is no byte array')"), "false");
    // The argument is refused before anything is created on disk.
    EXPECT_FALSE(fs::exists(P("c.bin")));
    EXPECT_EQ(Eval("File.ReadByte(D .. '/missing.bin')"), "nil");
    EXPECT_EQ(Eval("File.Write(D .. '/d.bin', bytes)"), "true");
    EXPECT_EQ(ReadAll(P("d.bin")), bytes->Bytes());
}

TEST_F(FileModuleTest, ReadingAnEmptyFileWithADecodeArgumentGivesNilAndRemovesIt) {
    WriteAll(P("empty.txt"), {});
    // The file is empty and the extra false asks for no decoding, yet the read gives nil and
    // deletes the file. Callers cannot read an empty file this way twice.
    EXPECT_EQ(Eval("File.ReadText(D .. '/empty.txt', false)"), "nil");
    EXPECT_FALSE(fs::exists(P("empty.txt")));
}

TEST_F(FileModuleTest, PackedTextWithTheChecksumTrailer) {
    Run("ok = File.Write(D .. '/p.dat', 'payload', true, true)");
    EXPECT_EQ(Eval("ok"), "true");
    // The two flags mirror those of the write: the first unpacks, the second checks and strips the
    // trailer.
    EXPECT_EQ(Eval("File.ReadText(D .. '/p.dat', true, true)"), "payload");

    // Packed with stride 0 (gzip only), the trailer inside.
    Bytes file = ReadAll(P("p.dat"));
    // Undoes the outer layer by hand to show the order: the trailer is added to the text first,
    // then both are packed.
    auto inner = util::Encryption::Decompress(file, 0);
    ASSERT_TRUE(inner);
    EXPECT_EQ(*inner, util::CRC::AddCRC16(B("payload")));

    (*inner)[0] ^= 0x01;
    // Packed again after the change, so the gzip layer is intact and the trailer is what fails.
    // Flipping the lowest bit of 'p' (0x70) gives 'q' (0x71).
    WriteAll(P("p.dat"), *util::Encryption::Compress(*inner, 0, 0));
    EXPECT_EQ(Eval("File.ReadText(D .. '/p.dat', true, true)"), "nil") << "a changed byte fails the check";
    // Without the check the trailer stays on the end of the text, so sub takes just the seven
    // letters of the payload.
    EXPECT_EQ(Eval("File.ReadText(D .. '/p.dat', true):sub(1, 7)"), "qayload") << "no check asked";
}

TEST_F(FileModuleTest, WriteLayersTrailerThenPacking) {
    // Trailer without packing: encode nil, crc true.
    Run("File.Write(D .. '/t.dat', 'abc', nil, true)");
    EXPECT_EQ(ReadAll(P("t.dat")), util::CRC::AddCRC16(B("abc")));
    // The false and true here match the nil and true of the write: no unpacking, but a trailer to
    // check and remove.
    EXPECT_EQ(Eval("File.ReadText(D .. '/t.dat', false, true)"), "abc");
    // A stride packs and scrambles; the fixed stride is the CE text's.
    Run("File.Write(D .. '/s.dat', 'abc', 16)");
    EXPECT_EQ(Eval("File.ReadText(D .. '/s.dat', 16)"), "abc");
    EXPECT_EQ(Eval("File.ReadCEText(D .. '/s.dat')"), "abc");
    // Comparing the raw bytes shows that a stride of 16 goes straight to Compress and that no
    // trailer is added unasked.
    EXPECT_EQ(ReadAll(P("s.dat")), *util::Encryption::Compress(std::string_view("abc"), 16, 0));
}

TEST_F(FileModuleTest, CETextWithAndWithoutTheTrailer) {
    EXPECT_EQ(Eval("File.WriteCEText(D .. '/ce.txt', 'h\xC3\xA9llo')"), "true");
    EXPECT_EQ(Eval("File.ReadCEText(D .. '/ce.txt')"), "h\xC3\xA9llo");
    // Text written without a trailer fails the checked read, so the two kinds of file are not
    // interchangeable in this direction.
    EXPECT_EQ(Eval("File.ReadCETextCRC(D .. '/ce.txt')"), "nil") << "no trailer";
    EXPECT_EQ(ReadAll(P("ce.txt")),
              *util::Encryption::Compress(std::string_view("h\xC3\xA9llo"), util::Encryption::EN_SKIP, 0));

    EXPECT_EQ(Eval("File.WriteCETextCRC(D .. '/crc.txt', 'h\xC3\xA9llo')"), "true");
    EXPECT_EQ(Eval("File.ReadCETextCRC(D .. '/crc.txt')"), "h\xC3\xA9llo");
    // The accented letter takes two bytes, so the text is 6 bytes long and sub(1, 6) cuts off
    // exactly the trailer.
    EXPECT_EQ(Eval("File.ReadCEText(D .. '/crc.txt'):sub(1, 6)"), "h\xC3\xA9llo");
    EXPECT_EQ(Eval("#File.ReadCEText(D .. '/crc.txt') > 6"), "true") << "the plain read keeps the trailer";

    // Exactly three arguments give the stride; more fall back to the fixed one.
    EXPECT_EQ(Eval("File.WriteCEText(D .. '/five.txt', 'abc', 5)"), "true");
    EXPECT_EQ(Eval("File.ReadCEText(D .. '/five.txt', 5)"), "abc");
    EXPECT_EQ(Eval("File.WriteCEText(D .. '/fixed.txt', 'abc', 5, 'x')"), "true");
    // Both calls carry an extra argument, so 5 and 3 are ignored and the fixed stride is used on
    // both sides.
    EXPECT_EQ(Eval("File.ReadCEText(D .. '/fixed.txt', 3, 'ignored')"), "abc");
}

TEST_F(FileModuleTest, MissingAndEmptyCETextFiles) {
    // A missing file gives an empty string here but nil from the checked read, so the plain read
    // cannot tell missing from empty.
    EXPECT_EQ(Eval("File.ReadCEText(D .. '/none.txt')"), "");
    EXPECT_EQ(Eval("File.ReadCETextCRC(D .. '/none.txt')"), "nil");
    EXPECT_EQ(Eval("File.WriteCEText(D .. '/e1.txt', '')"), "true");
    EXPECT_EQ(Eval("File.WriteCETextCRC(D .. '/e2.txt', '')"), "true");
    // Has to be checked before the reads below, because reading an empty file deletes it.
    EXPECT_TRUE(fs::exists(P("e1.txt")));
    // Empty text is written as a file of 0 bytes, without a trailer or a gzip header.
    EXPECT_EQ(fs::file_size(P("e2.txt")), 0u);
    EXPECT_EQ(Eval("File.ReadCEText(D .. '/e1.txt')"), "");
    EXPECT_EQ(Eval("File.ReadCETextCRC(D .. '/e2.txt')"), "nil");
    EXPECT_FALSE(fs::exists(P("e1.txt")));
    EXPECT_FALSE(fs::exists(P("e2.txt")));
}

TEST_F(FileModuleTest, FailuresLogAWarningAndGiveNoResult) {
    struct Case {
        const char* call;
        const char* results;  // what select('#', ...) gives
        const char* warning;
    };
    // Most failures return no value at all, which differs in Lua from returning nil. The two bad
    // strides return one value, and its content is checked after the loop.
    const Case cases[] = {
        {"File.ReadText('')", "0", "FileReadText path can not be empty"},
        {"File.ReadText({})", "0", "FileReadText path can not be empty"},
        {"File.Write('', 'x')", "0", "FileWrite path can not be empty"},
        {"File.ReadByte('', true)", "0", "FileReadByte path can not be empty"},
        {"File.Write(D .. '/w', {})", "0", "arg 2 type error :LUA_TTABLE"},
        {"File.Write(D .. '/w', 12)", "0", "arg 2 type error :LUA_TNUMBER"},
        {"File.DirCreate(nil)", "0", "Value cannot be null."},
        {"File.ReadCEText(D .. '/x', 'stride')", "1", "number expected"},
        {"File.WriteCEText(D .. '/x', 'a', 'stride')", "1", "number expected"},
        {"File.Delete(D .. '/no/such/file')", "0", "Could not find a part of the path"},
        {"File.DirDelete(D .. '/no-dir')", "0", "Could not find a part of the path"},
        {"File.Move(D .. '/none', D .. '/other')", "0", "Could not find file"},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that the count of 1 belongs to this call alone.
        log->Clear();
        // select('#', ...) counts a nil result as one value, which comparing with nil could not
        // show.
        EXPECT_EQ(Eval(std::string("select('#', ") + c.call + ")"), c.results) << c.call;
        EXPECT_EQ(log->Count(c.warning, luart::LogLevel::Warning), 1u) << c.call;
    }
    EXPECT_EQ(Eval("File.ReadCEText(D .. '/x', 'stride')"), "nil");
    EXPECT_EQ(Eval("File.WriteCEText(D .. '/x', 'a', 'stride')"), "false");
    EXPECT_FALSE(fs::exists(P("w")));
}

// These are wrong argument counts or types that give a quiet nil or false, unlike the failures
// above that log a warning.
TEST_F(FileModuleTest, WrongArgumentShapesGiveTheirFixedResults) {
    EXPECT_EQ(Eval("File.ReadText()"), "nil");
    EXPECT_EQ(Eval("File.Write(D .. '/x')"), "false");
    EXPECT_EQ(Eval("File.WriteText(D .. '/x', 'a', 'b')"), "false");
    EXPECT_EQ(Eval("File.Exists(nil)"), "false");
    EXPECT_EQ(Eval("File.Exists(1)"), "false");
    EXPECT_EQ(Eval("File.Name(nil)"), "nil");
    EXPECT_EQ(Eval("File.Name('a', 'b')"), "nil");
    EXPECT_EQ(Eval("File.PathCombine('a')"), "nil");
    EXPECT_EQ(Eval("File.DirExists(D)"), "true");
    EXPECT_EQ(Eval("File.DirExists(D, 1)"), "false");
    EXPECT_EQ(Eval("File.ReadCEText()"), "nil");
    EXPECT_EQ(Eval("File.ReadCEText(5)"), "nil");
    EXPECT_EQ(Eval("File.WriteCEText(D .. '/x')"), "false");
    // An empty search text stands for any warning, so this covers every call in the test.
    EXPECT_EQ(log->Count("", luart::LogLevel::Warning), 0u);
}

TEST_F(FileModuleTest, PathSplittingAndCombining) {
    struct Case {
        const char* expr;
        const char* value;
    };
    // A trailing slash is not doubled, and an absolute second path replaces the first. Dots in
    // directory names do not count, a final dot is no extension, and the last dot decides:
    // 'file.tar.gz' splits into 'file.tar' and '.gz'. '.hidden' is all extension, so its name part
    // is empty.
    const Case cases[] = {
        {"File.PathCombine('a/b', 'c.txt')", "a/b/c.txt"},
        {"File.PathCombine('a/b/', 'c.txt')", "a/b/c.txt"},
        {"File.PathCombine('a', '/root/c')", "/root/c"},
        {"File.PathCombine('', 'c')", "c"},
        {"File.PathCombine('a', '')", "a"},
        {"File.HasExtension('dir.x/file')", "false"},
        {"File.HasExtension('dir/file.')", "false"},
        {"File.HasExtension('dir/file.lua')", "true"},
        {"File.Extension('dir/file.tar.gz')", ".gz"},
        {"File.Extension('dir/file')", ""},
        {"File.Name('dir/sub/file.txt')", "file.txt"},
        {"File.Name('file.txt')", "file.txt"},
        {"File.NameWithoutExtension('dir/file.tar.gz')", "file.tar"},
        {"File.NameWithoutExtension('dir/.hidden')", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expr), c.value) << c.expr;
}

TEST_F(FileModuleTest, CopyMoveAndDelete) {
    WriteAll(P("a"), B("first"));
    WriteAll(P("b"), B("second"));
    // The string 'yes' is true in a Lua condition, but overwriting needs the boolean true.
    Run("File.Copy(D .. '/a', D .. '/b', 'yes')");
    EXPECT_EQ(ReadAll(P("b")), B("second")) << "a string third argument does not overwrite";
    EXPECT_EQ(log->Count("already exists", luart::LogLevel::Warning), 1u);
    Run("File.Copy(D .. '/a', D .. '/b', true)");
    EXPECT_EQ(ReadAll(P("b")), B("first"));
    Run("File.Copy(D .. '/a', D .. '/c')");
    EXPECT_EQ(ReadAll(P("c")), B("first"));

    // Both files exist at this point, and unlike Copy, Move is given no way to overwrite.
    Run("File.Move(D .. '/c', D .. '/b')");
    EXPECT_TRUE(fs::exists(P("c"))) << "an existing target stops the move";
    Run("File.Move(D .. '/c', D .. '/d')");
    EXPECT_FALSE(fs::exists(P("c")));
    EXPECT_EQ(ReadAll(P("d")), B("first"));

    // Drops the warnings of the refused copy and move, so the count below covers the two deletes
    // alone.
    log->Clear();
    // The second file is missing but its directory exists, so this stays quiet; a missing parent
    // directory does log a warning, as the failure table shows.
    Run("File.Delete(D .. '/d') File.Delete(D .. '/never-there')");
    EXPECT_FALSE(fs::exists(P("d")));
    EXPECT_EQ(log->Count("", luart::LogLevel::Warning), 0u) << "a missing file is no error";
    EXPECT_EQ(Eval("File.Exists(D .. '/a')"), "true");
    EXPECT_EQ(Eval("File.Exists(D)"), "false") << "a directory is no file";
}

TEST_F(FileModuleTest, LengthIsTheFull64BitLength) {
    const std::string big = P("big.bin");
    { std::ofstream create(big); }
    // The length is above 2^32 = 4294967296; kept in 32 bits it would come out as 705032827. Being
    // sparse, the file takes up hardly any disk space where the file system supports that.
    fs::resize_file(big, 5'000'000'123ull);  // sparse
    EXPECT_EQ(Eval("string.format('%.0f', File.Length(D .. '/big.bin'))"), "5000000123");
    // A missing file has length 0, so the length does not tell whether a file exists.
    EXPECT_EQ(Eval("File.Length(D .. '/none')"), "0");
    fs::remove(big);
}

TEST_F(FileModuleTest, DirectoryOperations) {
    // The first call creates the missing parents as well, and repeating it on an existing
    // directory does no harm.
    Run("File.DirCreate(D .. '/x/y/z') File.DirCreate(D .. '/x/y/z')");
    EXPECT_TRUE(fs::is_directory(P("x/y/z")));
    WriteAll(P("x/a.lua"), B("1"));
    WriteAll(P("x/b.txt"), B("2"));
    WriteAll(P("x/y/c.lua"), B("3"));
    WriteAll(P("x/y/z/d1.lua"), B("4"));

    // Runs the call and returns the paths sorted, since a directory listing has no fixed order. A
    // nil result comes back as an empty list, which the comparisons would report as a mismatch.
    auto list = [&](const std::string& call) {
        Run("files = " + call);
        auto array = Global<luart::ValueArrayObject>("files");
        std::vector<std::string> out;
        if (!array) return out;
        for (const auto& v : array->Array()->items) out.push_back(*v.StringPtr());
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::string x = P("x");
    EXPECT_EQ(list("File.DirFiles(D .. '/x')"), (std::vector<std::string>{x + "/a.lua", x + "/b.txt"}));
    // Without a third argument the search stays in the top directory: y/c.lua also matches the
    // pattern but is left out.
    EXPECT_EQ(list("File.DirFiles(D .. '/x', '*.lua')"), (std::vector<std::string>{x + "/a.lua"}));
    EXPECT_EQ(list("File.DirFiles(D .. '/x', '*.lua', true)"),
              (std::vector<std::string>{x + "/a.lua", x + "/y/c.lua", x + "/y/z/d1.lua"}));
    // The question mark stands for one character, so 'd?.lua' finds d1.lua two levels down.
    EXPECT_EQ(list("File.DirFiles(D .. '/x', 'd?.lua', true)"), (std::vector<std::string>{x + "/y/z/d1.lua"}));
    EXPECT_EQ(list("File.DirFiles(D .. '/x', '?.lua', false)"), (std::vector<std::string>{x + "/a.lua"}));
    EXPECT_EQ(Eval("File.DirFiles()"), "nil");

    // Moves the whole subtree, so the file in z must turn up under the new name.
    Run("File.DirMove(D .. '/x/y', D .. '/moved')");
    EXPECT_TRUE(fs::exists(P("moved/z/d1.lua")));
    log->Clear();
    Run("File.DirDelete(D .. '/moved')");
    EXPECT_TRUE(fs::exists(P("moved"))) << "a directory that is not empty stays";
    EXPECT_EQ(log->Count("not empty", luart::LogLevel::Warning), 1u);
    // The second argument true deletes the contents too; without it the directory has to be empty.
    Run("File.DirDelete(D .. '/moved', true)");
    EXPECT_FALSE(fs::exists(P("moved")));
    Run("File.DirCreate(D .. '/empty') File.DirDelete(D .. '/empty')");
    EXPECT_FALSE(fs::exists(P("empty")));
}

TEST_F(FileModuleTest, AFailedWriteLeavesThePreviousFile) {
    // A directory that is not empty occupies the target path, so the write cannot put its file
    // there and has to fail.
    fs::create_directories(P("target"));
    WriteAll(P("target/keep"), B("kept"));
    EXPECT_EQ(Eval("File.WriteText(D .. '/target', 'new')"), "false");
    EXPECT_EQ(ReadAll(P("target/keep")), B("kept"));
    WriteAll(P("old.txt"), B("old"));
    EXPECT_EQ(Eval("File.WriteText(D .. '/old.txt', 'new')"), "true");
    EXPECT_EQ(ReadAll(P("old.txt")), B("new"));
    // Looks for leftovers after one failed and one successful write, so both ways out must clean
    // up.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << "no temporary file is left: " << e.path();
}

TEST_F(FileModuleTest, TheModuleIsUsableFromARunOnAPoolThread) {
    Run("td = ThreadManager.Run(function() File.WriteText(D .. '/run.txt', 'from the pool') got = File.ReadText(D .. '/run.txt') end)");
    auto td = Global<LuaThreadManagerExtend::LuaTD>("td");
    // The pool thread has to finish before the main thread evaluates got, which the function sets
    // as its last step.
    WaitUntil([&] { return td->isDone(); });
    EXPECT_EQ(Eval("got"), "from the pool");
}

}  // namespace
}  // namespace vask::test
