#pragma once
// An HTTP request run by the process-wide transfer loop (WebRequests). Sending never blocks: the
// caller polls isDone() once per frame while the frame loop steps WebRequests::StepAll().
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/corelib/Object.h"
#include "platform/engine/web/DownloadHandler.h"

namespace torvex {

enum class AudioType : int;

// ASCII case-insensitive ordering for header names.
struct HeaderNameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};
using HeaderMap = std::map<std::string, std::string, HeaderNameLess>;

class WebRequest : public corelib::Object {
public:
    // A HEAD request: no body, no download handler.
    static std::shared_ptr<WebRequest> Head(std::string url);
    // A GET whose body goes into a buffer handler.
    static std::shared_ptr<WebRequest> Get(std::string url);
    // A GET whose body is decoded into a texture (TextureDownloadHandler).
    static std::shared_ptr<WebRequest> GetTexture(std::string url, bool nonReadable = true);
    // A GET whose body is decoded into an audio clip (AudioClipDownloadHandler).
    static std::shared_ptr<WebRequest> GetAudioClip(std::string url, AudioType audioType = AudioType{});  // unknown
    // A GET for an asset bundle (AssetBundleDownloadHandler); a non-zero crc is checked against
    // the CRC-32 of the received bytes.
    static std::shared_ptr<WebRequest> GetAssetBundle(std::string url, std::uint32_t crc = 0);
    static std::shared_ptr<WebRequest> GetAssetBundle(std::string url, std::uint32_t version, std::uint32_t crc);
    // A GET with the given handler (nullptr: the body is discarded).
    static std::shared_ptr<WebRequest> Get(std::string url, std::unique_ptr<DownloadHandler> handler);

    ~WebRequest() override;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& url() const noexcept { return url_; }
    const std::string& method() const noexcept { return method_; }

    // Request headers, kept exactly as given ("Range" -> "bytes=a-b"). Setting a header again
    // replaces it. Throws ArgumentException for an empty or malformed name or a value holding a line
    // break, InvalidOperationException once the request was sent.
    void SetRequestHeader(std::string_view name, std::string_view value);
    // By name, case-insensitive; none when not set.
    std::optional<std::string> GetRequestHeader(std::string_view name) const;

    // Seconds without a received byte after which the transfer ends with libcurl's time-out
    // error (default 60). Throws ArgumentException below 1, InvalidOperationException once sent.
    void SetStallTimeout(long seconds);
    long stallTimeout() const noexcept { return stallSeconds_; }

    // Starts the transfer; it advances in WebRequests::StepAll(). Throws InvalidOperationException
    // when sent twice, ObjectDisposedException after Dispose.
    void Send();
    bool isSent() const noexcept { return state_ != State::Created; }
    // True once the transfer ended, well or not (and after Dispose).
    bool isDone() const noexcept { return state_ == State::Done || state_ == State::Disposed; }

    // Body progress 0..1: received / announced length; 0 while the length is unknown, 1 when done.
    float downloadProgress() const noexcept;
    // Body bytes received so far.
    std::uint64_t downloadedBytes() const noexcept { return received_; }

    // None while running and after a good transfer. HTTP >= 400 gives "<code> <reason>"; a body
    // shorter than announced gives a text starting "Bad file length"; a transport failure gives the
    // failure's text.
    const std::optional<std::string>& error() const noexcept { return error_; }
    // The HTTP status code (0 before the status line arrived).
    long responseCode() const noexcept { return responseCode_; }
    // Response headers by name, case-insensitive; "Status" holds the status line, e.g.
    // "HTTP/1.1 206 Partial Content". None when absent.
    std::optional<std::string> GetResponseHeader(std::string_view name) const;
    const HeaderMap& responseHeaders() const noexcept { return responseHeaders_; }

    // The handler receiving the body; nullptr for HEAD and after Dispose.
    DownloadHandler* downloadHandler() const noexcept { return handler_.get(); }

    // Ends a running transfer (error "Request aborted") and releases the transfer, the handler
    // and its bytes. Safe to call more than once; the destructor calls it.
    void Dispose() noexcept;
    bool isDisposed() const noexcept { return state_ == State::Disposed; }

private:
    friend class WebRequests;
    enum class State { Created, Running, Done, Disposed };

    WebRequest(std::string url, std::string method, std::unique_ptr<DownloadHandler> handler);
    void Finish(int curlCode) noexcept;
    void ReleaseTransfer() noexcept;
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);

    std::string url_;
    std::string method_;
    std::vector<std::pair<std::string, std::string>> requestHeaders_;
    std::unique_ptr<DownloadHandler> handler_;
    State state_ = State::Created;
    long stallSeconds_;

    void* easy_ = nullptr;         // CURL*
    void* headerList_ = nullptr;   // curl_slist*
    std::vector<char> curlError_;  // libcurl's detail text

    std::uint64_t received_ = 0;
    std::int64_t announced_ = -1;  // body length from the answer; -1 unknown
    bool lengthSeen_ = false;
    long responseCode_ = 0;
    std::string reason_;
    HeaderMap responseHeaders_;
    std::optional<std::string> error_;
};

// The process-wide transfer loop over libcurl's multi interface.
class WebRequests {
public:
    // Advances every running request and completes the finished ones; never waits. The player
    // calls it once per frame; tests may call it directly.
    static void StepAll();
    // Requests sent and not yet done.
    static std::size_t ActiveCount() noexcept;

private:
    friend class WebRequest;
    static void Start(WebRequest& request);
    static void Stop(WebRequest& request) noexcept;
};

}  // namespace torvex
