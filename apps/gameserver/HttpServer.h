#pragma once
// The game server's HTTP side, also the tests' HTTP server: in-process, on 127.0.0.1 with a port
// the system picks, stopped by its destructor. It serves files by path (the query is ignored),
// answers HEAD with Content-Length, byte ranges with 206/416, logs every request, and can be
// switched into fault modes.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace gameserver {

enum class HttpFault {
    None,
    IgnoreRange,        // a GET with Range gets 200 and the whole body
    HeadWithoutLength,  // HEAD answers 200 without Content-Length
    TruncatedBody,      // announces the full length, sends half of it and closes the connection
    ServerError,        // every request gets 500
    HtmlErrorPage,      // every request gets 200 with an HTML page starting "<!DOCTYPE HTML"
    EmptyPartial,       // a GET gets 206 with an empty body
    SlowBody,           // a GET body stops after its first part until ReleaseSlowBody()
    LongContentLength,  // a GET announces 1000 bytes more than it sends, then closes the connection
    CorruptBody,        // a GET sends the file with its middle byte flipped (the trailer stays intact)
};

struct HttpRequestRecord {
    std::string method;
    std::string path;
    std::string query;                 // text after '?', empty without one
    std::optional<std::string> range;  // the Range header as sent
};

class HttpServer {
public:
    // `idleSeconds`: how long a connection may wait for its next request (also its first: a
    // client that connects in one frame may send in the next) before the server closes it.
    explicit HttpServer(int idleSeconds = 1);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const noexcept { return port_; }
    // "http://127.0.0.1:<port>" followed by `pathAndQuery` (which starts with '/').
    std::string Url(std::string_view pathAndQuery) const;

    // Serves `content` at `path` (e.g. "/a/b.bin").
    void AddFile(std::string path, std::string content);
    // Serves files below `root` for paths not added with AddFile; ".." never leaves it.
    void ServeDirectory(std::filesystem::path root);

    void SetFault(HttpFault fault);
    // SlowBody: how many bytes go out before the pause (default: half the body, at least 1).
    void SetSlowFirstPart(std::size_t bytes);
    // Lets paused slow bodies (and later ones) go on to their end.
    void ReleaseSlowBody();
    // Waits, at most `limit`, until `count` slow bodies stopped because the client went away.
    bool WaitForAbortedBodies(std::size_t count, std::chrono::milliseconds limit);

    std::vector<HttpRequestRecord> Requests() const;
    void ClearRequests();

private:
    void Handle(const httplib::Request& req, httplib::Response& res);
    std::shared_ptr<const std::string> Find(const std::string& path) const;

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> listenEnded_{false};

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::shared_ptr<const std::string>> files_;
    std::optional<std::filesystem::path> root_;
    HttpFault fault_ = HttpFault::None;
    std::optional<std::size_t> slowFirstPart_;
    bool slowReleased_ = false;
    bool stopping_ = false;
    std::size_t abortedBodies_ = 0;
    std::vector<HttpRequestRecord> log_;
};

}  // namespace gameserver
