/*
 * Runs HTTP GET and HEAD requests on one libcurl multi handle shared by the process. Send moves a
 * request from Created to Running, builds its easy handle and adds it to the loop. StepAll then
 * drives the transfers: OnHeader and OnBody record the answer and feed the download handler, and
 * Finish settles the error and moves the request to Done. Dispose can end a request in any state.
 * A handle in the loop has to be released while state_ is still Running, because ReleaseTransfer
 * uses that state to decide whether to take it out.
 */
#include "platform/engine/web/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/web/AssetBundleDownloadHandler.h"
#include "platform/engine/web/AudioClipDownloadHandler.h"
#include "platform/engine/web/HttpStatus.h"
#include "platform/engine/web/TextureDownloadHandler.h"

namespace torvex {

namespace {

// A transfer that moves less than kLowSpeedBytes a second for kLowSpeedSeconds is ended.
constexpr long kLowSpeedBytes = 1;
constexpr long kLowSpeedSeconds = 60;
constexpr long kConnectSeconds = 30;
// 262144 bytes; this is the buffer size asked of libcurl, so one OnBody call may still deliver far
// less.
constexpr long kReceiveBuffer = 256 * 1024;

constexpr char kAborted[] = "Request aborted";

// Works on ASCII only and ignores the locale, so header names compare the same on every machine:
// 'R' (82) becomes 82 - 65 + 97 = 114, 'r'.
char LowerAscii(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The characters HTTP allows in a header name: "Content-Type" passes, while "Content Type" fails
// on the space.
bool IsTokenChar(char c) noexcept {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Line ends are cut at the back only, which is enough for header lines: a bare "\r\n" becomes
// empty, and OnHeader takes that as the end of the header block.
std::string_view TrimLine(std::string_view s) noexcept {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// multi stays null if curl_multi_init fails, so Start and StepAll test it. active counts the
// handles added by Start and not yet removed by Stop.
struct Loop {
    CURLM* multi = nullptr;
    std::size_t active = 0;
    Loop() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
    }
};

// Never destroyed: requests may outlive static destruction order.
Loop& TheLoop() {
    static Loop* loop = new Loop();
    return *loop;
}

}  // namespace

bool HeaderNameLess::operator()(std::string_view a, std::string_view b) const noexcept {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = LowerAscii(a[i]), y = LowerAscii(b[i]);
        // Compared as unsigned so that bytes above 127 sort after ASCII whether or not char is
        // signed.
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    // With an equal common part the shorter name comes first. "Range" and "RANGE" are not less
    // than each other either way, which the header lookups treat as equal.
    return a.size() < b.size();
}

WebRequest::WebRequest(std::string url, std::string method, std::unique_ptr<DownloadHandler> handler)
    : url_(std::move(url)), method_(std::move(method)), handler_(std::move(handler)), stallSeconds_(kLowSpeedSeconds) {}

std::shared_ptr<WebRequest> WebRequest::Head(std::string url) {
    return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), "HEAD", nullptr));
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    return Get(std::move(url), std::make_unique<BufferDownloadHandler>());
}

std::shared_ptr<WebRequest> WebRequest::GetTexture(std::string url, bool nonReadable) {
    return Get(std::move(url), std::make_unique<TextureDownloadHandler>(nonReadable));
}

std::shared_ptr<WebRequest> WebRequest::GetAudioClip(std::string url, AudioType audioType) {
    return Get(std::move(url), std::make_unique<AudioClipDownloadHandler>(audioType));
}

// The second argument is the crc here, not the version: GetAssetBundle(url, 7) means version 0 and
// crc 7. A version needs the overload with three arguments.
std::shared_ptr<WebRequest> WebRequest::GetAssetBundle(std::string url, std::uint32_t crc) {
    return GetAssetBundle(std::move(url), 0, crc);
}

std::shared_ptr<WebRequest> WebRequest::GetAssetBundle(std::string url, std::uint32_t version, std::uint32_t crc) {
    return Get(std::move(url), std::make_unique<AssetBundleDownloadHandler>(version, crc));
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url, std::unique_ptr<DownloadHandler> handler) {
    return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), "GET", std::move(handler)));
}

WebRequest::~WebRequest() { Dispose(); }

void WebRequest::SetRequestHeader(std::string_view name, std::string_view value) {
    if (state_ == State::Disposed) throw corelib::ObjectDisposedException();
    if (state_ != State::Created)
        throw corelib::InvalidOperationException("Request headers cannot be set after the request was sent.");
    if (name.empty()) throw corelib::ArgumentException("The header name is empty.", "name");
    if (!std::all_of(name.begin(), name.end(), IsTokenChar))
        throw corelib::ArgumentException("The header name holds an invalid character.", "name");
    // The length 3 is given because the literal holds a NUL that would otherwise end it. A CR or
    // LF would start a new header line, and a NUL would cut the value short at c_str() in Send.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        throw corelib::ArgumentException("The header value holds a line break.", "value");
    HeaderNameLess less;
    for (auto& [n, v] : requestHeaders_) {
        // Neither name sorting before the other means they are equal but for case. The entry keeps
        // its place and its first spelling, and only the value changes.
        if (!less(n, name) && !less(name, n)) {
            v = std::string(value);
            return;
        }
    }
    requestHeaders_.emplace_back(std::string(name), std::string(value));
}

void WebRequest::SetStallTimeout(long seconds) {
    if (state_ == State::Disposed) throw corelib::ObjectDisposedException();
    if (state_ != State::Created)
        throw corelib::InvalidOperationException("The stall time-out cannot be set after the request was sent.");
    if (seconds < 1) throw corelib::ArgumentException("The stall time-out must be at least 1 second.", "seconds");
    stallSeconds_ = seconds;
}

std::optional<std::string> WebRequest::GetRequestHeader(std::string_view name) const {
    HeaderNameLess less;
    for (const auto& [n, v] : requestHeaders_)
        if (!less(n, name) && !less(name, n)) return v;
    return std::nullopt;
}

std::optional<std::string> WebRequest::GetResponseHeader(std::string_view name) const {
    auto it = responseHeaders_.find(name);
    if (it == responseHeaders_.end()) return std::nullopt;
    return it->second;
}

float WebRequest::downloadProgress() const noexcept {
    if (isDone()) return 1.0f;
    // Covers both the unknown length (-1) and an announced length of 0, which would divide by zero
    // below. With 50 of 200 bytes received the result is 0.25.
    if (announced_ <= 0) return 0.0f;
    const double p = static_cast<double>(received_) / static_cast<double>(announced_);
    return static_cast<float>(std::clamp(p, 0.0, 1.0));
}

void WebRequest::Send() {
    if (state_ == State::Disposed) throw corelib::ObjectDisposedException();
    if (state_ != State::Created) throw corelib::InvalidOperationException("The request has already been sent.");
    state_ = State::Running;

    CURL* easy = curl_easy_init();
    // A failure to start is reported through error() with the state Done, not thrown, so callers
    // that poll isDone() see it like any other failed request.
    if (easy == nullptr) {
        state_ = State::Done;
        error_ = "Out of memory";
        return;
    }
    easy_ = easy;
    // libcurl writes into this buffer until the easy handle is cleaned up, so it must not be
    // resized or freed while the transfer runs.
    curlError_.assign(CURL_ERROR_SIZE, '\0');

    curl_slist* list = nullptr;
    for (const auto& [n, v] : requestHeaders_) {
        // "Name;" sends a header with an empty value; "Name:" would remove it.
        std::string line = v.empty() ? n + ";" : n + ": " + v;
        // libcurl copies the text, so line may go out of scope. The result goes to next first
        // because a failed append returns null, and the list built so far must still be freed.
        curl_slist* next = curl_slist_append(list, line.c_str());
        if (next == nullptr) break;
        list = next;
    }
    headerList_ = list;

    curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
    // StepAll gets the request back from this raw pointer. The loop does not own the request; the
    // destructor removes the handle through Dispose before the pointer goes stale.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, curlError_.data());
    // Keeps libcurl from using signals for its time-outs, which would affect the whole process.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate to match the host name in the URL.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
    // Together with the byte limit above: under 1 byte a second for stallSeconds_ seconds ends the
    // transfer. A slow but moving download has no total time limit.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, stallSeconds_);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebRequest::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &WebRequest::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    if (list != nullptr) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    // Without NOBODY libcurl would wait for a body that a HEAD answer never carries.
    if (method_ == "HEAD") curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    else curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);

    // Comes last because the handle must be fully set up before it joins the loop. If Start fails,
    // the request is already Done with an error on return.
    WebRequests::Start(*this);
}

std::size_t WebRequest::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* r = static_cast<WebRequest*>(self);
    const std::size_t n = size * count;
    try {
        // Without a handler the bytes are dropped but still counted, so progress and the length
        // check in Finish keep working.
        if (r->handler_) r->handler_->Receive(data, n);
    } catch (...) {
        return 0;  // out of memory: libcurl ends the transfer with a write error
    }
    r->received_ += n;
    return n;
}

std::size_t WebRequest::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* r = static_cast<WebRequest*>(self);
    const std::size_t n = size * count;
    try {
        // libcurl passes one header line at a time without a closing NUL, so the length must come
        // from n.
        const std::string_view line = TrimLine(std::string_view(data, n));
        if (line.starts_with("HTTP/")) {
            // A new answer (after an interim one) replaces what came before.
            r->responseHeaders_.clear();
            r->announced_ = -1;
            r->lengthSeen_ = false;
            r->reason_.clear();
            r->responseHeaders_["Status"] = std::string(line);
            // "HTTP/1.1 206 Partial Content" leaves "206 Partial Content", giving code 206 and
            // reason "Partial Content". With no space in the line rest is empty, the parse fails
            // and responseCode_ keeps its value.
            std::string_view rest = line.substr(std::min(line.find(' '), line.size()));
            rest = TrimLine(rest);
            long code = 0;
            auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), code);
            if (ec == std::errc()) {
                r->responseCode_ = code;
                r->reason_ = std::string(TrimLine(std::string_view(end, rest.data() + rest.size() - end)));
            }
        } else if (line.empty()) {
            // End of the header block: the body length is known now.
            curl_off_t length = -1;
            if (r->easy_ != nullptr &&
                curl_easy_getinfo(static_cast<CURL*>(r->easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
                length >= 0) {
                r->announced_ = length;
                r->lengthSeen_ = true;
                // A HEAD answer may announce a length too, but no body follows, so nothing is
                // reserved for it.
                if (r->handler_ && r->method_ != "HEAD") r->handler_->Reserve(static_cast<std::uint64_t>(length));
            }
        } else if (auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
            // A header sent twice keeps its last value. A line that starts with a colon has no
            // name and is skipped.
            r->responseHeaders_[std::string(line.substr(0, colon))] = std::string(TrimLine(line.substr(colon + 1)));
        }
    } catch (...) {
        // An exception must not pass through libcurl's C frames; a count other than n makes it end
        // the transfer instead.
        return 0;
    }
    return n;
}

// Called by StepAll once libcurl reports the transfer as ended. The status code and error text are
// read first, since ReleaseTransfer frees the easy handle.
void WebRequest::Finish(int curlCode) noexcept {
    try {
        long code = 0;
        if (easy_ != nullptr && curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_RESPONSE_CODE, &code) == CURLE_OK &&
            code != 0)
            responseCode_ = code;
        // lengthSeen_ is tested before the cast because an unknown length of -1 would turn into a
        // huge unsigned number and make every body look short.
        const bool shortBody = method_ != "HEAD" && lengthSeen_ && received_ < static_cast<std::uint64_t>(announced_);
        // The HTTP status wins over transport errors: a 404 whose body was also cut off is
        // reported as the 404. libcurl itself counts a complete 404 answer as a success.
        if (responseCode_ >= 400) {
            error_ = HttpErrorText(responseCode_, reason_);
        } else if (curlCode == CURLE_PARTIAL_FILE || (curlCode == CURLE_OK && shortBody)) {
            char text[96];
            std::snprintf(text, sizeof text, "Bad file length: received %llu of %lld bytes",
                          static_cast<unsigned long long>(received_), static_cast<long long>(announced_));
            error_ = text;
        } else if (curlCode != CURLE_OK) {
            std::string text = curl_easy_strerror(static_cast<CURLcode>(curlCode));
            if (!curlError_.empty() && curlError_[0] != '\0') {
                text += ": ";
                text += curlError_.data();
            }
            error_ = std::move(text);
        }
        // The handler checks the body only when nothing failed before, so an earlier error is not
        // overwritten.
        if (!error_ && handler_) error_ = handler_->Verify();
    } catch (...) {
        error_ = "Out of memory";
    }
    // Must run before state_ becomes Done; otherwise Stop is skipped, the handle is freed while
    // still in the loop and active stays too high.
    ReleaseTransfer();
    state_ = State::Done;
    if (handler_) handler_->MarkComplete(!error_.has_value());
}

void WebRequest::ReleaseTransfer() noexcept {
    if (easy_ != nullptr) {
        if (state_ == State::Running) WebRequests::Stop(*this);
        curl_easy_cleanup(static_cast<CURL*>(easy_));
        easy_ = nullptr;
    }
    if (headerList_ != nullptr) {
        curl_slist_free_all(static_cast<curl_slist*>(headerList_));
        headerList_ = nullptr;
    }
}

void WebRequest::Dispose() noexcept {
    if (state_ == State::Disposed) return;
    // Only a running request gets the abort text; one that already ended keeps its own result.
    if (state_ == State::Running) error_ = kAborted;
    ReleaseTransfer();
    if (handler_) handler_->Release();
    handler_.reset();
    state_ = State::Disposed;
}

void WebRequests::Start(WebRequest& request) {
    Loop& loop = TheLoop();
    if (loop.multi == nullptr || curl_multi_add_handle(loop.multi, static_cast<CURL*>(request.easy_)) != CURLM_OK) {
        request.error_ = "Cannot start the transfer";
        // Set before ReleaseTransfer so that it does not call Stop for a handle that never joined
        // the loop and was never counted.
        request.state_ = WebRequest::State::Done;
        request.ReleaseTransfer();
        return;
    }
    ++loop.active;
}

void WebRequests::Stop(WebRequest& request) noexcept {
    Loop& loop = TheLoop();
    curl_multi_remove_handle(loop.multi, static_cast<CURL*>(request.easy_));
    --loop.active;
}

void WebRequests::StepAll() {
    Loop& loop = TheLoop();
    if (loop.multi == nullptr || loop.active == 0) return;
    int running = 0;
    // OnHeader and OnBody run inside this call. A handler must not dispose its request from there,
    // as libcurl does not allow a handle to be cleaned up within its own callback.
    curl_multi_perform(loop.multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(loop.multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        // The handle and result are copied out because Finish removes the handle from the loop,
        // after which msg is no longer valid.
        CURL* easy = msg->easy_handle;
        const CURLcode result = msg->data.result;
        void* owner = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
        if (owner != nullptr) static_cast<WebRequest*>(owner)->Finish(result);
    }
}

std::size_t WebRequests::ActiveCount() noexcept { return TheLoop().active; }

}  // namespace torvex
