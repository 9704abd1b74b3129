/*
 * Answers GET and HEAD on a loopback port from memory or from a directory, and can spoil its
 * replies on demand. The constructor binds, starts the accept thread and returns once that thread
 * is listening; library workers then run Handle, which logs the request, copies the fault
 * settings, finds the file and picks a body provider. Providers run after Handle has returned, so
 * they hold shared ownership of the bytes they send. One mutex guards the files, settings, log and
 * slow-body state, and one condition variable wakes paused bodies and the callers waiting for
 * aborted ones. Destruction must release the paused bodies before it joins the thread.
 */
#include "HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace gameserver {

namespace {

constexpr std::size_t kWriteChunk = 1 << 20;
constexpr char kHtmlPage[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n"
    "<html><head><title>Service unavailable</title></head><body>Try again later.</body></html>\n";

// "bytes=a-b" or "bytes=a-"; false for anything else.
bool ParseRange(std::string_view value, std::size_t& first, std::optional<std::size_t>& last) {
    constexpr std::string_view prefix = "bytes=";
    if (!value.starts_with(prefix)) return false;
    value.remove_prefix(prefix.size());
    // Splits at the first dash. A suffix range such as "bytes=-500" has its dash at 0 and is
    // refused, since no start can be read from it.
    const auto dash = value.find('-');
    if (dash == std::string_view::npos || dash == 0) return false;
    // The whole piece must be digits that fit: an empty piece, a sign, a space or an overflow
    // fails. In "bytes=0-9,20-29" the tail is "9,20-29", where parsing stops at the comma, so
    // lists of ranges are refused too.
    auto parse = [](std::string_view s, std::size_t& out) {
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && end == s.data() + s.size();
    };
    if (!parse(value.substr(0, dash), first)) return false;
    const std::string_view tail = value.substr(dash + 1);
    if (tail.empty()) {
        last.reset();
        return true;
    }
    std::size_t b = 0;
    if (!parse(tail, b)) return false;
    last = b;
    return true;
}

// Body [begin, begin + length) of `file`, written in pieces.
bool WriteSlice(const std::string& file, std::size_t begin, std::size_t length, httplib::DataSink& sink) {
    // A length of 0 writes nothing and counts as success; false means that the sink refused a
    // piece, and the rest is then given up.
    std::size_t done = 0;
    while (done < length) {
        const std::size_t n = std::min(kWriteChunk, length - done);
        if (!sink.write(file.data() + begin + done, n)) return false;
        done += n;
    }
    return true;
}

// Shuts down every accepted connection of the server on `port`: a worker waiting for another
// request on a kept-alive connection then ends at once. Each descriptor is checked through a
// duplicate of its own, so a number closed and reused meanwhile is never touched.
void ShutDownConnectionsOf(int port) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        int fd = -1;
        const std::string name = e.path().filename().string();
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc()) continue;
        // The duplicate refers to the same open socket, so shutting it down ends the connection
        // for the worker's descriptor as well, while close below frees just the duplicate.
        const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) continue;
        sockaddr_in local{}, peer{};
        socklen_t localSize = sizeof local, peerSize = sizeof peer;
        // The local port must be the server's: a client socket in this same process has that port
        // as its peer, not as its own, and is left alone. The listening socket shares the port but
        // has no peer, so getpeername fails for it.
        if (getsockname(copy, reinterpret_cast<sockaddr*>(&local), &localSize) == 0 && local.sin_family == AF_INET &&
            ntohs(local.sin_port) == port && getpeername(copy, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0)
            shutdown(copy, SHUT_RDWR);
        close(copy);
    }
}

}  // namespace

HttpServer::HttpServer(int idleSeconds) : server_(std::make_unique<httplib::Server>()) {
    server_->set_tcp_nodelay(true);
    server_->set_keep_alive_max_count(100000);
    // The destructor shuts kept-alive connections down; this bounds the wait should one be missed.
    server_->set_keep_alive_timeout(idleSeconds);
    server_->Get(R"(.*)", [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("HTTP server: cannot bind 127.0.0.1");
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        // Ends the constructor's wait even when listening fails at once and is_running() never
        // turns true.
        listenEnded_ = true;
    });
    // stop() only reaches a server whose accept loop runs.
    while (!server_->is_running() && !listenEnded_) std::this_thread::yield();
    // One request before any test traffic: the library makes its lazily built tables while only
    // one connection is served (ThreadSanitizer cannot see the guards inside the library).
    httplib::Client(Url("")).Head("/");
    // Drops the warm-up HEAD from the log, so that Requests() starts out empty.
    ClearRequests();
}

HttpServer::~HttpServer() {
    {
        // Set under the lock so that a slow body between its check and its sleep cannot miss the
        // wake-up; a paused body waits without a time limit and would block the join below.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    server_->stop();
    // Clients (libcurl's connection cache) keep connections open; their workers would otherwise
    // wait out the keep-alive time before the server can end.
    ShutDownConnectionsOf(port_);
    // The listen call returns after its workers have finished, so no handler or provider that uses
    // this object outlives the join.
    if (thread_.joinable()) thread_.join();
}

std::string HttpServer::Url(std::string_view pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(pathAndQuery);
}

void HttpServer::AddFile(std::string path, std::string content) {
    std::lock_guard lock(mutex_);
    // Adding a path again swaps the pointer; replies already under way keep sending the old
    // content.
    files_[std::move(path)] = std::make_shared<const std::string>(std::move(content));
}

void HttpServer::ServeDirectory(std::filesystem::path root) {
    std::lock_guard lock(mutex_);
    root_ = std::move(root);
}

void HttpServer::SetFault(HttpFault fault) {
    std::lock_guard lock(mutex_);
    fault_ = fault;
    // Choosing a mode, even the same one again, arms the pause anew. The first-part size and the
    // count of aborted bodies stay as they are.
    slowReleased_ = false;
}

void HttpServer::SetSlowFirstPart(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    slowFirstPart_ = bytes;
}

void HttpServer::ReleaseSlowBody() {
    {
        std::lock_guard lock(mutex_);
        slowReleased_ = true;
    }
    changed_.notify_all();
}

bool HttpServer::WaitForAbortedBodies(std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The count runs over the server's whole life, so a second test on the same server must ask
    // for the earlier aborts plus its own. False means the time ran out.
    return changed_.wait_for(lock, limit, [&] { return abortedBodies_ >= count; });
}

std::vector<HttpRequestRecord> HttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return log_;
}

void HttpServer::ClearRequests() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

std::shared_ptr<const std::string> HttpServer::Find(const std::string& path) const {
    std::optional<std::filesystem::path> root;
    {
        std::lock_guard lock(mutex_);
        if (auto it = files_.find(path); it != files_.end()) return it->second;
        // Copied so that the disk is read without holding the lock.
        root = root_;
    }
    if (!root || path.empty() || path[0] != '/') return nullptr;
    std::filesystem::path file = *root;
    std::stringstream parts(path.substr(1));
    for (std::string part; std::getline(parts, part, '/');) {
        // Refuses the whole path rather than normalizing it: "/a//b" and "/a/../b" both find
        // nothing. "/" has no parts and ends at the root itself, which is no regular file.
        if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string::npos) return nullptr;
        file /= part;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    // An empty file inserts nothing and sets the stream's fail bit, but str() still yields the
    // empty string.
    content << in.rdbuf();
    return std::make_shared<const std::string>(std::move(content).str());
}

void HttpServer::Handle(const httplib::Request& req, httplib::Response& res) {
    // Ranges are answered here, not by the library.
    const_cast<httplib::Request&>(req).ranges.clear();

    HttpRequestRecord record{req.method, req.path, {}, {}};
    if (auto q = req.target.find('?'); q != std::string::npos) record.query = req.target.substr(q + 1);
    if (req.has_header("Range")) record.range = req.get_header_value("Range");
    HttpFault fault;
    std::size_t slowFirst = 0;
    bool slowFirstSet = false;
    {
        std::lock_guard lock(mutex_);
        // Logged before any fault is applied, so failed requests are recorded too. Reading the
        // fault under the same lock gives the request one mode to its end, even if SetFault runs
        // meanwhile.
        log_.push_back(record);
        fault = fault_;
        if (slowFirstPart_) {
            slowFirst = *slowFirstPart_;
            // Keeps an explicit 0, which pauses before the first byte, apart from no setting at
            // all.
            slowFirstSet = true;
        }
    }
    const bool head = req.method == "HEAD";

    // This and the HTML page come before the lookup, so they also answer for paths that do not
    // exist.
    if (fault == HttpFault::ServerError) {
        res.status = 500;
        res.set_content("Internal Server Error", "text/plain");
        return;
    }
    if (fault == HttpFault::HtmlErrorPage) {
        res.status = 200;
        res.set_content(kHtmlPage, "text/html");
        return;
    }

    std::shared_ptr<const std::string> file = Find(req.path);
    if (!file) {
        res.status = 404;
        res.set_content("Not Found", "text/plain");
        return;
    }
    const std::size_t size = file->size();
    constexpr char kType[] = "application/octet-stream";

    if (head) {
        res.status = 200;
        if (fault == HttpFault::HeadWithoutLength) {
            res.set_chunked_content_provider(kType, [](std::size_t, httplib::DataSink& sink) {
                sink.done();
                return true;
            });
        } else {
            // A HEAD reply carries no body; the provider is there to make the library announce the
            // size.
            res.set_content_provider(size, kType, [](std::size_t, std::size_t, httplib::DataSink&) { return true; });
        }
        return;
    }

    std::size_t begin = 0;
    std::size_t length = size;
    res.status = 200;
    if (record.range && fault != HttpFault::IgnoreRange) {
        std::size_t first = 0;
        std::optional<std::size_t> last;
        // An empty file refuses every range, because first >= 0 always holds; this also keeps size
        // - 1 below from wrapping around.
        if (!ParseRange(*record.range, first, last) || first >= size || (last && *last < first)) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            res.set_content("", "text/plain");
            return;
        }
        // An end past the file is cut to its last byte: "bytes=900-2000" of 1000 bytes gives end
        // 999, length 100 and "bytes 900-999/1000".
        const std::size_t end = std::min(last.value_or(size - 1), size - 1);
        begin = first;
        length = end - first + 1;
        res.status = 206;
        res.set_header("Content-Range",
                       "bytes " + std::to_string(first) + "-" + std::to_string(end) + "/" + std::to_string(size));
    }

    switch (fault) {
        case HttpFault::EmptyPartial:
            // Sent even when no range was asked for; Content-Range is present just when one was.
            res.status = 206;
            res.set_content("", kType);
            return;
        case HttpFault::TruncatedBody: {
            // For 1000 bytes the first call sends 500; the library then asks again at offset 500
            // and gets false.
            const std::size_t sent = length / 2;
            res.set_content_provider(length, kType,
                                     [file, begin, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset >= sent) return false;  // drop the connection
                                         return WriteSlice(*file, begin + offset, sent - offset, sink);
                                     });
            return;
        }
        case HttpFault::LongContentLength:
            res.set_content_provider(length + 1000, kType,
                                     [file, begin, length](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset >= length) return false;  // drop the connection
                                         return WriteSlice(*file, begin + offset, length - offset, sink);
                                     });
            return;
        case HttpFault::CorruptBody: {
            // A private copy, since the stored content is shared with other requests.
            auto body = std::make_shared<std::string>(file->substr(begin, length));
            // The middle of the whole file, not of the slice: with 1000 bytes, range 0-499 arrives
            // intact, while range 500-999 has its first byte changed.
            const std::size_t middle = size / 2;
            if (middle >= begin && middle < begin + length) (*body)[middle - begin] ^= 0x5A;
            res.set_content_provider(length, kType,
                                     [body](std::size_t offset, std::size_t remaining, httplib::DataSink& sink) {
                                         return WriteSlice(*body, offset, std::min(remaining, kWriteChunk), sink);
                                     });
            return;
        }
        case HttpFault::SlowBody: {
            // Capped at the body's length: a first part of 5000 for a 1000-byte body sends
            // everything at once and never pauses.
            const std::size_t pause = std::min(length, slowFirstSet ? slowFirst : std::max<std::size_t>(1, length / 2));
            res.set_content_provider(
                length, kType, [this, file, begin, length, pause](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // The offset tells the two phases apart: the first call sends up to the pause,
                    // and the next one, starting there, waits. A client lost during this first
                    // part is not counted as aborted.
                    if (offset < pause) return WriteSlice(*file, begin + offset, pause - offset, sink);
                    {
                        // The lock ends with this block, before the rest is written, so a slow
                        // client does not hold up other requests.
                        std::unique_lock lock(mutex_);
                        changed_.wait(lock, [&] { return slowReleased_ || stopping_; });
                        // A stop of the server drops the connection without counting as an abort
                        // by the client.
                        if (stopping_) return false;
                    }
                    if (WriteSlice(*file, begin + offset, length - offset, sink)) return true;
                    {
                        std::lock_guard lock(mutex_);
                        ++abortedBodies_;
                    }
                    changed_.notify_all();
                    return false;
                });
            return;
        }
        default:
            // An empty body goes out as such: a provider of no bytes would never be asked.
            if (length == 0) {
                res.set_content("", kType);
                return;
            }
            // Sends at most one chunk per call; the library calls again with the advanced offset
            // until the length is reached.
            res.set_content_provider(length, kType,
                                     [file, begin](std::size_t offset, std::size_t remaining, httplib::DataSink& sink) {
                                         return WriteSlice(*file, begin + offset, std::min(remaining, kWriteChunk), sink);
                                     });
            return;
    }
}

}  // namespace gameserver
