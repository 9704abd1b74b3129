// Web requests against the in-process test server, stepped by hand like the frame loop does.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/web/HttpStatus.h"
#include "platform/engine/web/WebRequest.h"
#include "support/HttpTestServer.h"
#include "engine_assets/test_web_util.h"

namespace {

using torvex::WebRequest;
using torvex::WebRequests;
using vask::testsupport::HttpFault;
using vask::testsupport::HttpTestServer;
using webtest::Body;
using webtest::Finish;
using webtest::Pattern;
using webtest::StepUntil;

// Runs real HTTP exchanges between WebRequest and an in-process server and compares status,
// headers, body and progress with what was served, and with the server's own request log. SendGet
// and SendHead do the usual sequence of create, send and step until done; tests that look at a
// transfer midway do these steps themselves. Later tests switch the server into a fault mode
// before sending and pin down which faults become an error text and which pass as success. After
// every test no request may remain active, so each one must have been finished, disposed or
// dropped.
class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.AddFile("/data/file.bin", file);
        server.AddFile("/text.txt", "hello web");
    }
    // Runs after the test body has returned and its local handles are gone, so a nonzero count
    // means that a request outlived its last handle in the test.
    void TearDown() override { EXPECT_EQ(WebRequests::ActiveCount(), 0u); }

    // The range has to be set before Send, which fixes the headers. A timeout is reported with
    // EXPECT, because ASSERT cannot be used in a function that returns a value; the caller then
    // gets the unfinished request.
    std::shared_ptr<WebRequest> SendGet(const std::string& pathAndQuery, std::optional<std::string> range = {}) {
        auto r = WebRequest::Get(server.Url(pathAndQuery));
        if (range) r->SetRequestHeader("Range", *range);
        r->Send();
        EXPECT_TRUE(Finish(*r));
        return r;
    }
    std::shared_ptr<WebRequest> SendHead(const std::string& pathAndQuery) {
        auto r = WebRequest::Head(server.Url(pathAndQuery));
        r->Send();
        EXPECT_TRUE(Finish(*r));
        return r;
    }

    // Byte i is (7i + i/251) mod 256. The second term breaks the repeat every 256 bytes: byte 0 is
    // 0 but byte 256 is 1793 mod 256 = 1, so a slice taken 256 bytes off does not compare equal.
    const std::string file = Pattern(1000);
    HttpTestServer server;
};

TEST_F(WebRequestTest, GetWholeBodyWithStatusLineAndHeaders) {
    auto r = SendGet("/data/file.bin?4711");
    EXPECT_FALSE(r->error());
    EXPECT_EQ(r->responseCode(), 200);
    EXPECT_EQ(Body(*r), file);
    EXPECT_EQ(r->downloadedBytes(), 1000u);
    EXPECT_EQ(r->downloadProgress(), 1.0f);
    // The full status line is stored among the response headers under "Status"; the assertion
    // protects the dereference that follows.
    ASSERT_TRUE(r->GetResponseHeader("Status"));
    EXPECT_EQ(*r->GetResponseHeader("Status"), "HTTP/1.1 200 OK");
    // Header names are looked up without regard to case, and an absent header gives an empty
    // optional.
    EXPECT_EQ(r->GetResponseHeader("content-length"), "1000");
    EXPECT_EQ(r->GetResponseHeader("CONTENT-LENGTH"), "1000");
    EXPECT_FALSE(r->GetResponseHeader("X-Absent"));
    // The request object itself carries no "Status".
    EXPECT_FALSE(r->GetRequestHeader("Status"));

    // The log proves that a single request went out, and that the server splits the URL at the
    // question mark into path and query.
    auto log = server.Requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[0].path, "/data/file.bin");
    EXPECT_EQ(log[0].query, "4711");
    EXPECT_FALSE(log[0].range);
}

TEST_F(WebRequestTest, HeadGivesLengthAndNoBody) {
    auto r = SendHead("/data/file.bin?1");
    EXPECT_FALSE(r->error());
    EXPECT_EQ(r->responseCode(), 200);
    EXPECT_EQ(r->GetResponseHeader("Content-Length"), "1000");
    // A HEAD request has no download handler at all, so callers must test for null; Body does so
    // and returns an empty string.
    EXPECT_EQ(r->downloadHandler(), nullptr);
    EXPECT_EQ(r->downloadedBytes(), 0u);
    auto log = server.Requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "HEAD");
    EXPECT_EQ(log[0].query, "1");
}

// An HTTP range names its last byte, so "bytes=10-19" is ten bytes: first 10, count 10. An end
// past the file is cut: "bytes=990-5000" of 1000 bytes becomes 990-999, again ten bytes, and
// Content-Range reports the cut range.
struct RangeCase {
    const char* range;
    long status;
    std::size_t first, count;  // expected slice of the file
    const char* contentRange;
};

TEST_F(WebRequestTest, RangesAreInclusiveAndClamped) {
    const RangeCase cases[] = {
        {"bytes=0-0", 206, 0, 1, "bytes 0-0/1000"},
        {"bytes=10-19", 206, 10, 10, "bytes 10-19/1000"},
        {"bytes=0-999", 206, 0, 1000, "bytes 0-999/1000"},
        {"bytes=990-5000", 206, 990, 10, "bytes 990-999/1000"},
        {"bytes=999-999", 206, 999, 1, "bytes 999-999/1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        // Empties the log so that the size check below counts this case's request alone.
        server.ClearRequests();
        auto r = SendGet("/data/file.bin?2", c.range);
        EXPECT_FALSE(r->error());
        EXPECT_EQ(r->responseCode(), c.status);
        EXPECT_EQ(Body(*r), file.substr(c.first, c.count));
        EXPECT_EQ(r->GetResponseHeader("Content-Range"), c.contentRange);
        EXPECT_EQ(*r->GetResponseHeader("Status"), "HTTP/1.1 206 Partial Content");
        auto log = server.Requests();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].range, c.range);  // sent exactly as set
    }
}

TEST_F(WebRequestTest, RangePastTheEndIs416) {
    // The last valid index is 999, so 1000 is the smallest start that lies past the end. Only an
    // end beyond the file is clamped; a start beyond it is an error.
    for (const char* range : {"bytes=1000-1000", "bytes=5000-6000"}) {
        SCOPED_TRACE(range);
        auto r = SendGet("/data/file.bin?3", std::string(range));
        EXPECT_EQ(r->responseCode(), 416);
        EXPECT_EQ(r->error(), "416 Range Not Satisfiable");
    }
}

TEST_F(WebRequestTest, NotFoundOnGetAndHead) {
    auto g = SendGet("/missing.bin?5");
    EXPECT_EQ(g->error(), "404 Not Found");
    EXPECT_EQ(g->responseCode(), 404);
    EXPECT_EQ(Body(*g), "Not Found");  // the error body is kept
    EXPECT_EQ(*g->GetResponseHeader("Status"), "HTTP/1.1 404 Not Found");

    auto h = SendHead("/missing.bin?6");
    EXPECT_EQ(h->error(), "404 Not Found");
}

TEST_F(WebRequestTest, ParallelRequestsFinishIndependently) {
    auto a = WebRequest::Get(server.Url("/data/file.bin?10"));
    auto b = WebRequest::Get(server.Url("/text.txt?11"));
    auto c = WebRequest::Head(server.Url("/missing?12"));
    a->SetRequestHeader("Range", "bytes=100-199");
    for (auto* r : {a.get(), b.get(), c.get()}) r->Send();
    // Requests count as active from Send on, before any step has been taken.
    EXPECT_EQ(WebRequests::ActiveCount(), 3u);
    ASSERT_TRUE(StepUntil([&] { return a->isDone() && b->isDone() && c->isDone(); }));
    // 100-199 is inclusive, hence 100 bytes.
    EXPECT_EQ(Body(*a), file.substr(100, 100));
    EXPECT_EQ(Body(*b), "hello web");
    EXPECT_EQ(c->error(), "404 Not Found");
}

TEST_F(WebRequestTest, RequestHeadersAreCheckedAndFixedOnSend) {
    auto r = WebRequest::Get(server.Url("/text.txt?20"));
    r->SetRequestHeader("Range", "bytes=0-3");
    r->SetRequestHeader("range", "bytes=1-4");  // same header, replaced
    EXPECT_EQ(r->GetRequestHeader("RANGE"), "bytes=1-4");
    EXPECT_THROW(r->SetRequestHeader("", "x"), corelib::ArgumentException);
    EXPECT_THROW(r->SetRequestHeader("Bad Name", "x"), corelib::ArgumentException);
    // A line break inside a value would begin a new header line in the request text, so it is
    // refused when set.
    EXPECT_THROW(r->SetRequestHeader("X-A", "a\r\nInjected: 1"), corelib::ArgumentException);
    r->Send();
    EXPECT_THROW(r->SetRequestHeader("X-B", "b"), corelib::InvalidOperationException);
    // A second Send throws but does not disturb the running transfer, which still completes below.
    EXPECT_THROW(r->Send(), corelib::InvalidOperationException);
    ASSERT_TRUE(Finish(*r));
    // Of "hello web", bytes 1-4 are "ello"; the first range, 0-3, would have given "hell". This
    // shows that the second value replaced the first.
    EXPECT_EQ(Body(*r), "ello");
    EXPECT_EQ(server.Requests().at(0).range, "bytes=1-4");
}

TEST_F(WebRequestTest, NotSentRequestDoesNothing) {
    auto r = WebRequest::Get(server.Url("/text.txt?21"));
    // Stepping moves only requests that were sent, so even 100 steps leave this one untouched and
    // the server log empty.
    for (int i = 0; i < 100; ++i) WebRequests::StepAll();
    EXPECT_FALSE(r->isSent());
    EXPECT_FALSE(r->isDone());
    EXPECT_EQ(r->downloadProgress(), 0.0f);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(WebRequestTest, TransportFailuresGiveText) {
    // Nothing listens on port 1; schemes other than http(s) are refused.
    for (const char* url : {"http://127.0.0.1:1/x", "file:///etc/hostname", "ftp://127.0.0.1/x", "not a url"}) {
        SCOPED_TRACE(url);
        auto r = WebRequest::Get(url);
        r->Send();
        ASSERT_TRUE(Finish(*r));
        ASSERT_TRUE(r->error());
        EXPECT_FALSE(r->error()->empty());
        // Code 0 stands for "no HTTP answer arrived". The handler still exists, unlike after a
        // HEAD or a Dispose, but it is empty.
        EXPECT_EQ(r->responseCode(), 0);
        EXPECT_FALSE(r->downloadHandler()->hasData());
    }
}

// Fault modes of the server.

TEST_F(WebRequestTest, FaultIgnoreRangeAnswersWholeBody) {
    server.SetFault(HttpFault::IgnoreRange);
    auto r = SendGet("/data/file.bin?30", "bytes=10-19");
    EXPECT_FALSE(r->error());
    // An ignored range is no error. Status 200 instead of 206 is how a caller can tell that the
    // whole file came and not the slice it asked for.
    EXPECT_EQ(r->responseCode(), 200);
    EXPECT_EQ(Body(*r), file);
}

TEST_F(WebRequestTest, FaultHeadWithoutLength) {
    server.SetFault(HttpFault::HeadWithoutLength);
    auto r = SendHead("/data/file.bin?31");
    EXPECT_FALSE(r->error());
    EXPECT_EQ(r->responseCode(), 200);
    // The request succeeds without the header, so code that needs the length must handle the empty
    // optional.
    EXPECT_FALSE(r->GetResponseHeader("Content-Length"));
}

TEST_F(WebRequestTest, FaultTruncatedBodyIsBadFileLength) {
    server.SetFault(HttpFault::TruncatedBody);
    for (std::optional<std::string> range : {std::optional<std::string>(), std::optional<std::string>("bytes=100-299")}) {
        SCOPED_TRACE(range.value_or("whole"));
        auto r = SendGet("/data/file.bin?32", range);
        ASSERT_TRUE(r->error());
        EXPECT_TRUE(r->error()->starts_with("Bad file length")) << *r->error();
        // The server sends half of what it announced: 500 of 1000 bytes for the whole file, 100 of
        // 200 for bytes 100-299. The count shows what really arrived.
        EXPECT_EQ(r->downloadedBytes(), range ? 100u : 500u);
    }
}

TEST_F(WebRequestTest, FaultServerErrorIs500) {
    server.SetFault(HttpFault::ServerError);
    EXPECT_EQ(SendHead("/data/file.bin?33")->error(), "500 Internal Server Error");
    EXPECT_EQ(SendGet("/data/file.bin?34")->error(), "500 Internal Server Error");
}

TEST_F(WebRequestTest, FaultHtmlErrorPageIsNoTransportError) {
    server.SetFault(HttpFault::HtmlErrorPage);
    auto r = SendGet("/data/file.bin?35", "bytes=0-9");
    // A web page sent with status 200 passes as success, even though a range was asked for; only
    // the content or the status code gives it away.
    EXPECT_FALSE(r->error());
    EXPECT_EQ(*r->GetResponseHeader("Status"), "HTTP/1.1 200 OK");
    EXPECT_TRUE(Body(*r).starts_with("<!DOCTYPE HTML"));
}

TEST_F(WebRequestTest, FaultEmptyPartialHasNoBytes) {
    server.SetFault(HttpFault::EmptyPartial);
    auto r = SendGet("/data/file.bin?36", "bytes=0-9");
    EXPECT_FALSE(r->error());
    EXPECT_EQ(r->responseCode(), 206);
    EXPECT_FALSE(r->downloadHandler()->hasData());
    EXPECT_EQ(r->downloadedBytes(), 0u);
    // A finished request reports full progress even with zero bytes received, so progress 1 does
    // not mean that there is data.
    EXPECT_EQ(r->downloadProgress(), 1.0f);
}

TEST_F(WebRequestTest, FaultSlowBodyShowsProgressAcrossSteps) {
    server.SetFault(HttpFault::SlowBody);
    server.SetSlowFirstPart(250);
    auto r = WebRequest::Get(server.Url("/data/file.bin?37"));
    r->Send();
    ASSERT_TRUE(StepUntil([&] { return r->downloadedBytes() >= 250; }));
    // The extra steps show that the transfer really stands still at 250 bytes: 250 of 1000 is the
    // 0.25 expected below.
    for (int i = 0; i < 50; ++i) WebRequests::StepAll();
    EXPECT_FALSE(r->isDone());
    EXPECT_EQ(r->downloadedBytes(), 250u);
    EXPECT_FLOAT_EQ(r->downloadProgress(), 0.25f);
    server.ReleaseSlowBody();
    float last = r->downloadProgress();
    // The predicate runs before each step, so progress is compared with its previous value all the
    // way and may never fall.
    ASSERT_TRUE(StepUntil([&] {
        EXPECT_GE(r->downloadProgress(), last);
        last = r->downloadProgress();
        return r->isDone();
    }));
    EXPECT_FALSE(r->error());
    EXPECT_EQ(Body(*r), file);
}

// Dispose and dropping the last handle both end a running transfer.
TEST_F(WebRequestTest, DisposeOrDropAbortsTheTransfer) {
    server.AddFile("/big.bin", Pattern(4 << 20));
    for (bool drop : {false, true}) {
        SCOPED_TRACE(drop ? "drop" : "dispose");
        // Set anew in each round, because the previous round ended by releasing the held body.
        server.SetFault(HttpFault::SlowBody);
        server.SetSlowFirstPart(1000);
        auto r = WebRequest::Get(server.Url("/big.bin?38"));
        r->Send();
        ASSERT_TRUE(StepUntil([&] { return r->downloadedBytes() >= 1000; }));
        if (drop) {
            // This was the only handle, so nothing can be asked of the request any more; the
            // active count and the server's view below are what show the abort.
            r.reset();
        } else {
            // Dispose ends the request at once, without a step: it counts as done with an error,
            // its handler is gone, and sending it again throws.
            r->Dispose();
            EXPECT_TRUE(r->isDone());
            EXPECT_TRUE(r->isDisposed());
            EXPECT_EQ(r->error(), "Request aborted");
            EXPECT_EQ(r->downloadHandler(), nullptr);
            EXPECT_THROW(r->Send(), corelib::ObjectDisposedException);
            r->Dispose();  // again: nothing
        }
        EXPECT_EQ(WebRequests::ActiveCount(), 0u);
        server.ReleaseSlowBody();
        // The server's count runs on across both rounds: one aborted body after dispose, two after
        // drop.
        EXPECT_TRUE(server.WaitForAbortedBodies(drop ? 2 : 1, std::chrono::seconds(30)));
    }
}

// A known code keeps its standard reason and ignores the one passed in, so 403 with "Nope" stays
// "Forbidden". An unlisted code such as 499 takes the given reason, and without one the text is
// "Unknown Error".
TEST(HttpStatusText, CanonicalReasons) {
    EXPECT_EQ(torvex::HttpErrorText(404), "404 Not Found");
    EXPECT_EQ(torvex::HttpErrorText(500), "500 Internal Server Error");
    EXPECT_EQ(torvex::HttpErrorText(403, "Nope"), "403 Forbidden");
    EXPECT_EQ(torvex::HttpErrorText(499, "Client Closed"), "499 Client Closed");
    EXPECT_EQ(torvex::HttpErrorText(599), "599 Unknown Error");
}

}  // namespace
