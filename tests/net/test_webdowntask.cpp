// The download task against the local HTTP server: fresh, complete and partial files, the block
// and size properties, the server's fault modes and starting over.

#include <set>

#include "net_fixture.h"

namespace net_test {
namespace {

constexpr std::int32_t kBlock = WebDownTask::DEFAULT_BLOCK;

// A range runs from the number of bytes already held to that offset plus the block, both ends
// included, so a full one brings block + 1 bytes. Here the block is 204,800: after the single
// first byte come 1 to 204,801, then 204,802 to 409,602, and the last range is cut from 614,403 to
// the final byte, 511,999.
TEST_F(NetTest, FreshDownloadAsksForTheFirstByteThenWholeBlocks) {
    const std::string source = Pattern(kBlock * 5 / 2);  // 512,000 bytes: two and a half blocks
    server_.AddFile("/f.bin", source);
    WebDownTask task(Url("/f.bin"), Dest("f.bin"));
    std::vector<float> seen;
    ASSERT_TRUE(Run(task, &seen));

    EXPECT_FALSE(task.error());
    EXPECT_EQ(task.process(), 1.0f);
    EXPECT_EQ(task.size(), 512000);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"HEAD -", "GET bytes=0-0", "GET bytes=1-204801",
                                                    "GET bytes=204802-409602", "GET bytes=409603-511999"}));
    std::set<std::string> queries;
    for (const auto& r : server_.Requests()) {
        EXPECT_EQ(r.path, "/f.bin");
        EXPECT_FALSE(r.query.empty());
        EXPECT_EQ(r.query.find_first_not_of("0123456789"), std::string::npos) << r.query;
        queries.insert(r.query);
    }
    EXPECT_EQ(queries.size(), 5u) << "every request has a query of its own";
    EXPECT_EQ(ReadFile(Dest("f.bin")), source);
    for (std::size_t i = 1; i < seen.size(); ++i) ASSERT_GE(seen[i], seen[i - 1]) << "progress went back at " << i;
    EXPECT_TRUE(Logged("download app current 0/512000 "));
    EXPECT_TRUE(Logged("download app bytes=0-0"));
    EXPECT_TRUE(Logged("download app bytes=409603-511999"));
}

TEST_F(NetTest, CompleteFileSendsOnlyTheHead) {
    const std::string source = Pattern(500000);
    server_.AddFile("/f.bin", source);
    // The file on disk already has the length that the HEAD reports, so no range is left to ask
    // for.
    WriteFile(Dest("f.bin"), source);
    WebDownTask task(Url("/f.bin"), Dest("f.bin"));
    ASSERT_TRUE(Run(task));
    EXPECT_FALSE(task.error());
    EXPECT_EQ(task.process(), 1.0f);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"HEAD -"}));
    EXPECT_TRUE(Logged("download app current 500000/500000 "));
}

TEST_F(NetTest, PartialFileResumesWithOneRangeFromItsLength) {
    const std::string source = Pattern(500000);
    server_.AddFile("/f.bin", source);
    // With bytes on disk the single-byte range is not needed: the request starts at 499,000 and,
    // with only 1,000 bytes left for a block of 204,800, ends at 499,999.
    WriteFile(Dest("f.bin"), source.substr(0, 500000 - 1000));
    WebDownTask task(Url("/f.bin"), Dest("f.bin"));
    ASSERT_TRUE(Run(task));
    EXPECT_FALSE(task.error());
    EXPECT_EQ(task.process(), 1.0f);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"HEAD -", "GET bytes=499000-499999"}));
    EXPECT_EQ(ReadFile(Dest("f.bin")), source);
}

TEST_F(NetTest, FileLongerThanTheResourceIsDownloadedAgain) {
    const std::string source = Pattern(3000);
    server_.AddFile("/f.bin", source);
    // 5,000 bytes on disk against a resource of 3,000 leave no offset to resume from, so the
    // ranges start again at byte 0 and the old content must be gone at the end.
    WriteFile(Dest("f.bin"), Pattern(5000, 3));
    WebDownTask task(Url("/f.bin"), Dest("f.bin"), 1024);
    ASSERT_TRUE(Run(task));
    EXPECT_FALSE(task.error());
    EXPECT_EQ(Requests(), (std::vector<std::string>{"HEAD -", "GET bytes=0-0", "GET bytes=1-1025",
                                                    "GET bytes=1026-2050", "GET bytes=2051-2999"}));
    EXPECT_EQ(ReadFile(Dest("f.bin")), source);
}

TEST_F(NetTest, BlockHasAFloorAndSizeKbTruncates) {
    WebDownTask task(Url("/x"), Dest("x"), 100);
    // The floor of 1,024 holds in the constructor and in SetBlock alike; 5,000 is above it and
    // stays as given.
    EXPECT_EQ(task.block(), 1024);
    task.SetBlock(5000);
    EXPECT_EQ(task.block(), 5000);
    task.SetBlock(100);
    EXPECT_EQ(task.block(), 1024);
    EXPECT_FALSE(task.isTimeOut());

    server_.AddFile("/k.bin", Pattern(2047));
    WebDownTask k(Url("/k.bin"), Dest("k.bin"));
    ASSERT_TRUE(Run(k));
    EXPECT_EQ(k.size(), 2047);
    // 2,047 / 1,024 is just under 2, and the fraction is dropped, not rounded.
    EXPECT_EQ(k.sizekb(), 1.0);
}

TEST_F(NetTest, TheFirstReadOnlyBegins) {
    server_.AddFile("/f.bin", Pattern(10));
    WebDownTask task(Url("/f.bin"), Dest("f.bin"));
    // Reading isDone() is what moves the task forward. The first read sends no request and creates
    // no file, and stepping the web layer after it changes nothing.
    EXPECT_FALSE(task.isDone());
    torvex::WebRequests::StepAll();
    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_FALSE(fs::exists(Dest("f.bin")));
}

// What each of the server's faults leaves: the task's flags, the requests and the file.
TEST_F(NetTest, ServerFaults) {
    const std::string source = Pattern(3000);
    struct Case {
        const char* name;
        HttpFault fault;
        const char* before;  // the destination's content before the task, or none
        bool error;
        std::vector<std::string> requests;
        const char* file;  // "source", "none", "before", "page", "empty"
    };
    // The block is 1,024 throughout, so a task that resumes behind four bytes asks for 4 to 1,028.
    // When the server ignores the range and sends the whole body, that body replaces the file
    // instead of being appended to it. A truncated body or an overlong Content-Length leaves the
    // four bytes as they were, while the empty 206 fails after the destination has been created.
    const std::vector<Case> cases = {
        {"500 on HEAD", HttpFault::ServerError, "kept", true, {"HEAD -"}, "before"},
        {"500 on HEAD, no file", HttpFault::ServerError, nullptr, true, {"HEAD -"}, "none"},
        {"no Content-Length", HttpFault::HeadWithoutLength, nullptr, false, {"HEAD -", "GET -"}, "source"},
        {"no Content-Length, old file", HttpFault::HeadWithoutLength, "old bytes that are longer than nothing", false,
         {"HEAD -", "GET -"}, "source"},
        {"range ignored, fresh", HttpFault::IgnoreRange, nullptr, false, {"HEAD -", "GET bytes=0-0"}, "source"},
        {"range ignored, partial", HttpFault::IgnoreRange, "part", false, {"HEAD -", "GET bytes=4-1028"}, "source"},
        {"truncated body", HttpFault::TruncatedBody, "part", true, {"HEAD -", "GET bytes=4-1028"}, "before"},
        {"long Content-Length", HttpFault::LongContentLength, "part", true, {"HEAD -", "GET bytes=4-1028"}, "before"},
        {"empty 206", HttpFault::EmptyPartial, nullptr, true, {"HEAD -", "GET bytes=0-0"}, "empty"},
        {"html page with 200", HttpFault::HtmlErrorPage, nullptr, false, {"HEAD -", "GET bytes=0-0"}, "page"},
    };
    server_.AddFile("/f.bin", source);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // All cases share one path, so the previous case's file must go first, or a fresh download
        // would turn into a resumed one.
        fs::remove(Dest("f.bin"), ec);
        std::string before;
        if (c.before) {
            // "part" stands for the first four bytes of the source; other texts are written as
            // they are.
            before = std::string(c.before) == "part" ? source.substr(0, 4) : c.before;
            WriteFile(Dest("f.bin"), before);
        }
        server_.SetFault(c.fault);
        server_.ClearRequests();
        WebDownTask task(Url("/f.bin"), Dest("f.bin"), 1024);
        ASSERT_TRUE(Run(task));
        EXPECT_EQ(task.error(), c.error);
        EXPECT_FALSE(task.isTimeOut());
        // Progress reaches exactly 1 on success and stays off it on failure.
        EXPECT_EQ(task.process() == 1.0f, !c.error);
        EXPECT_EQ(Requests(), c.requests);
        const std::string file = c.file;
        if (file == "none") {
            EXPECT_FALSE(fs::exists(Dest("f.bin")));
        } else {
            ASSERT_TRUE(fs::exists(Dest("f.bin")));
            const std::string got = ReadFile(Dest("f.bin"));
            // "empty" falls through to the empty text; "page" is checked by its opening alone and
            // ignores this value.
            const std::string want = file == "source" ? source : file == "before" ? before : "";
            if (file == "page") {
                EXPECT_TRUE(got.starts_with("<!DOCTYPE HTML")) << got.substr(0, 40);
            } else {
                EXPECT_EQ(got, want);
            }
        }
    }
}

TEST_F(NetTest, HeadNotFoundFailsAndCreatesNoFile) {
    WebDownTask task(Url("/missing.bin"), Dest("missing.bin"));
    ASSERT_TRUE(Run(task));
    // The 404 on the HEAD ends the task before the destination is created, unlike a failure in a
    // later GET, which can leave a file behind.
    EXPECT_TRUE(task.error());
    EXPECT_NE(task.process(), 1.0f);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"HEAD -"}));
    EXPECT_FALSE(fs::exists(Dest("missing.bin")));
    EXPECT_TRUE(Logged("download app failed: 404 Not Found"));
}

TEST_F(NetTest, FailedBlockKeepsWhatCameAndALaterTaskResumes) {
    const std::string source = Pattern(3000);
    server_.AddFile("/f.bin", source);
    WebDownTask first(Url("/f.bin"), Dest("f.bin"), 1024);
    // Let the first two ranges through, then cut the third.
    for (int polls = 0; polls < 10'000'000 && server_.Requests().size() < 3; ++polls) {
        ASSERT_FALSE(first.isDone());
        torvex::WebRequests::StepAll();
    }
    server_.SetFault(HttpFault::TruncatedBody);
    ASSERT_TRUE(Run(first));
    EXPECT_TRUE(first.error());
    EXPECT_TRUE(LoggedContaining("Bad file length"));
    const std::string partial = ReadFile(Dest("f.bin"));
    // 1 + 1,025 bytes came from the two good ranges; nothing of the cut one is written.
    EXPECT_EQ(partial, source.substr(0, 1026));

    server_.SetFault(HttpFault::None);
    server_.ClearRequests();
    WebDownTask again(Url("/f.bin"), Dest("f.bin"), 1024);
    ASSERT_TRUE(Run(again));
    EXPECT_FALSE(again.error());
    EXPECT_EQ(Requests(), (std::vector<std::string>{"HEAD -", "GET bytes=1026-2050", "GET bytes=2051-2999"}));
    EXPECT_EQ(ReadFile(Dest("f.bin")), source);
}

TEST_F(NetTest, StalledBlockFailsWithTheTimeOutText) {
    // A static member shared by all tasks, lowered here to keep the wait short.
    WebDownTask::STALL_SECONDS = 1;
    const std::string source = Pattern(3000);
    server_.AddFile("/f.bin", source);
    WriteFile(Dest("f.bin"), source.substr(0, 10));
    server_.SetFault(HttpFault::SlowBody);
    server_.SetSlowFirstPart(0);
    WebDownTask task(Url("/f.bin"), Dest("f.bin"), 1024);
    ASSERT_TRUE(Run(task));
    EXPECT_TRUE(task.error());
    // The stall shows in error() and in the log; isTimeOut() stays false.
    EXPECT_FALSE(task.isTimeOut());
    EXPECT_TRUE(LoggedContaining("Timeout was reached")) << "the web layer's time-out text";
    EXPECT_EQ(ReadFile(Dest("f.bin")), source.substr(0, 10)) << "a stalled block writes nothing";
}

TEST_F(NetTest, DestinationThatCannotBeCreatedFails) {
    server_.AddFile("/f.bin", Pattern(100));
    WebDownTask task(Url("/f.bin"), Dest("no/such/folder/f.bin"));
    ASSERT_TRUE(Run(task));
    EXPECT_TRUE(task.error());
    EXPECT_TRUE(LoggedError("can not create"));
}

TEST_F(NetTest, ResetStartsOverOnlyOnceEnded) {
    const std::string source = Pattern(3000);
    server_.AddFile("/f.bin", source);
    WebDownTask task(Url("/f.bin"), Dest("f.bin"), 1024);
    task.Reset();  // running: one more step only
    EXPECT_FALSE(task.isDone());
    ASSERT_TRUE(Run(task));
    // Five requests are one HEAD and four ranges, a single run, so the early Reset() did not start
    // a second one.
    EXPECT_EQ(server_.Requests().size(), 5u);
    EXPECT_TRUE(task.isDone()) << "an ended task stays ended";

    server_.ClearRequests();
    // Now that the task has ended, Reset() takes effect: progress is back at 0 and a new HEAD
    // follows.
    task.Reset();
    EXPECT_FALSE(task.isDone());  // step 1 of the new routine
    EXPECT_EQ(task.process(), 0.0f);
    ASSERT_TRUE(Run(task));
    EXPECT_EQ(Requests(), (std::vector<std::string>{"HEAD -"})) << "the file is complete now";
    EXPECT_EQ(task.process(), 1.0f);
}

}  // namespace
}  // namespace net_test
