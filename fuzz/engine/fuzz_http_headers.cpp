// HTTP answers as the web layer reads them: a loopback server answers each request with the
// input bytes as they stand (status line, headers, body) and closes; a GET and a HEAD read
// them through libcurl and the request's header and body callbacks. Every request ends, well
// or with an error, and what it reports stays consistent.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/engine/web/WebRequest.h"

namespace {

class RawServer {
public:
    RawServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_, 16) != 0)
            __builtin_trap();
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        std::thread([this] { Serve(); }).detach();
    }
    void SetAnswer(std::string answer) {
        std::lock_guard lock(m_);
        answer_ = std::move(answer);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/x"; }

private:
    void Serve() {
        for (;;) {
            const int c = ::accept(listener_, nullptr, nullptr);
            if (c < 0) continue;
            // The request ends at its blank line.
            std::string request;
            char buf[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<std::size_t>(n));
            }
            std::string answer;
            {
                std::lock_guard lock(m_);
                answer = answer_;
            }
            std::size_t done = 0;
            while (done < answer.size()) {
                const ssize_t n = ::send(c, answer.data() + done, answer.size() - done, MSG_NOSIGNAL);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            ::shutdown(c, SHUT_WR);
            while (::recv(c, buf, sizeof buf, 0) > 0) {
            }
            ::close(c);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::mutex m_;
    std::string answer_;
};

void Run(const std::shared_ptr<torvex::WebRequest>& r) {
    r->Send();
    while (!r->isDone()) {
        torvex::WebRequests::StepAll();
        std::this_thread::yield();
    }
    if (r->error() && r->error()->empty()) __builtin_trap();
    const float p = r->downloadProgress();
    if (!(p >= 0.0f && p <= 1.0f)) __builtin_trap();
    for (const auto& [name, value] : r->responseHeaders()) {
        if (name.empty()) __builtin_trap();
        (void)value;
    }
    (void)r->GetResponseHeader("Content-Length");
    (void)r->GetResponseHeader("Content-Range");
    r->Dispose();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static RawServer* server = new RawServer();
    server->SetAnswer(std::string(reinterpret_cast<const char*>(data), size));
    Run(torvex::WebRequest::Get(server->Url()));
    Run(torvex::WebRequest::Head(server->Url()));
    return 0;
}
