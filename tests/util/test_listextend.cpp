/*
 * Writes typed lists to files and reads them back, then checks that damaged files give no value,
 * that a failed write keeps the old file, and that the in-memory list helpers accept null. The
 * file tests share a fixture that gives each one an empty directory. They rely on one layout: four
 * magic bytes, a version byte, an element type byte and a four-byte little-endian count, then the
 * elements. The corrupt inputs are made by cutting or replacing bytes at those offsets, so a
 * layout change means updating them too.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/ListExtend.h"

using vask::util::ListExtend;
namespace fs = std::filesystem;

namespace {

class ListFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Named after the running test, so file tests with different names don't touch each
        // other's files.
        dir_ = fs::temp_directory_path() /
               ("vask_listextend_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left; the directory count in the write
        // failure test depends on an empty start.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    // A file that cannot be opened reads as an empty string, not as an error.
    std::string Bytes(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // a reader opens it.
    void Put(const std::string& path, const std::string& bytes) const {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    fs::path dir_;
};

TEST_F(ListFile, RoundTripsTypedLists) {
    // The empty text and the one with an embedded zero come back only if lengths are stored. The
    // explicit 3 keeps the bytes after the zero.
    const std::vector<std::string> texts = {"a", "", "中文", std::string("x\0y", 3)};
    ListExtend::SerializeToFile(texts, Path("s"));
    EXPECT_EQ(ListExtend::DeSerializeToList<std::string>(Path("s")), texts);

    const std::vector<int32_t> ints = {0, -1, 2147483647, -2147483647 - 1};
    ListExtend::SerializeToFile(ints, Path("i"));
    EXPECT_EQ(ListExtend::DeSerializeToList<int32_t>(Path("i")), ints);
    // Magic, version 1, type byte 6, then the count 4 as 04 00 00 00. The length 10 is needed
    // because the literal contains zeros.
    EXPECT_EQ(Bytes(Path("i")).substr(0, 10), std::string("VLST\x01\x06\x04\x00\x00\x00", 10));

    const std::vector<double> doubles = {0.5, -1e300};
    ListExtend::SerializeToFile(doubles, Path("d"));
    EXPECT_EQ(ListExtend::DeSerializeToList<double>(Path("d")), doubles);

    // std::vector<bool> packs its elements and has no array of bool to copy from, so it needs its
    // own round trip.
    const std::vector<bool> flags = {true, false, true};
    ListExtend::SerializeToFile(flags, Path("b"));
    EXPECT_EQ(ListExtend::DeSerializeToList<bool>(Path("b")), flags);

    ListExtend::SerializeToFile(std::vector<int64_t>{}, Path("e"));
    // An empty list must come back as a present but empty vector, distinct from the nullopt that
    // means failure.
    EXPECT_EQ(ListExtend::DeSerializeToList<int64_t>(Path("e")), std::vector<int64_t>{});
    EXPECT_FALSE(fs::exists(Path("e.tmp")));
}

TEST_F(ListFile, RejectsMissingForeignAndCorruptFiles) {
    EXPECT_EQ(ListExtend::DeSerializeToList<int32_t>(Path("missing")), std::nullopt);

    ListExtend::SerializeToFile(std::vector<int32_t>{1, 2}, Path("ints"));
    EXPECT_EQ(ListExtend::DeSerializeToList<std::string>(Path("ints")), std::nullopt);  // another element type
    EXPECT_EQ(ListExtend::DeSerializeToList<int64_t>(Path("ints")), std::nullopt);

    const std::string good = Bytes(Path("ints"));
    // The good file has 18 bytes: a 10-byte header and two 4-byte elements. Cutting at 7 ends
    // inside the count, and the huge count claims 2147483647 elements with 8 bytes of data behind
    // it.
    const struct {
        const char* label;
        std::string bytes;
    } bad[] = {
        {"empty", ""},
        {"short header", good.substr(0, 7)},
        {"bad magic", "XLST" + good.substr(4)},
        {"bad version", good.substr(0, 4) + "\x02" + good.substr(5)},
        {"truncated element", good.substr(0, good.size() - 1)},
        {"trailing byte", good + "x"},
        {"huge count", good.substr(0, 6) + std::string("\xFF\xFF\xFF\x7F", 4) + good.substr(10)},
    };
    for (const auto& b : bad) {
        Put(Path("bad"), b.bytes);
        EXPECT_EQ(ListExtend::DeSerializeToList<int32_t>(Path("bad")), std::nullopt) << b.label;
    }
    // A text length beyond the data.
    Put(Path("str"), std::string("VLST\x01\x0C\x01\x00\x00\x00\xFF\xFF\xFF\xFF" "ab", 16));
    // The count says one text, but only "ab" follows the four 0xFF bytes. The literal is split
    // there because a and b would otherwise be read as more hex digits of the escape.
    EXPECT_EQ(ListExtend::DeSerializeToList<std::string>(Path("str")), std::nullopt);
    // A boolean byte other than 0 and 1.
    Put(Path("bool"), std::string("VLST\x01\x01\x01\x00\x00\x00\x02", 11));
    EXPECT_EQ(ListExtend::DeSerializeToList<bool>(Path("bool")), std::nullopt);
}

TEST_F(ListFile, WriteFailureLeavesTheOldFile) {
    ListExtend::SerializeToFile(std::vector<int32_t>{7}, Path("keep"));
    {
        // A file-size limit below the new file's size makes the write fail midway.
        const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
        // SIGXFSZ is ignored first because its default action ends the process; with it ignored,
        // the write returns an error instead.
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        // Only the soft limit drops, to 8 bytes, while the new file needs 18. Keeping the hard
        // limit lets the old value be restored without privileges, which must happen before later
        // writes.
        const rlimit small{8, old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &small);
        ListExtend::SerializeToFile(std::vector<int32_t>{8, 9}, Path("keep"));
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, oldSignal);
    }
    EXPECT_EQ(ListExtend::DeSerializeToList<int32_t>(Path("keep")), std::vector<int32_t>{7});
    // Path("") is the test directory itself, and "keep" must be its one entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("")), fs::directory_iterator()), 1) << "a temporary file was left";
    // A missing parent directory is not created, and the failure must not escape as an exception.
    ListExtend::SerializeToFile(std::vector<int32_t>{1}, Path("no/such/dir/file"));
    EXPECT_FALSE(fs::exists(Path("no")));
}

TEST(ListExtend, TrimSameAndCount) {
    std::vector<std::shared_ptr<int>> items;
    auto a = std::make_shared<int>(1), b = std::make_shared<int>(2);
    items = {a, nullptr, b, a, nullptr};
    // Nulls and later repeats of the same pointer go, while first occurrences keep their order.
    ListExtend::TrimSame(items);
    EXPECT_EQ(items, (std::vector<std::shared_ptr<int>>{a, b}));
    std::vector<int>* none = nullptr;
    ListExtend::TrimSame(none);

    const std::vector<int> nums = {1, 2, 3, 4, 5};
    EXPECT_EQ(ListExtend::Count(nums, [](int v) { return v % 2 == 1; }), 3);
    // A null list counts as empty, even with a predicate that accepts everything.
    EXPECT_EQ(ListExtend::Count(none, [](int) { return true; }), 0);
}

}  // namespace
