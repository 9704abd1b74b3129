/*
 * Downloads a resource through a coroutine that isDone resumes one step at a time. A HEAD request
 * asks for the size; without one, a single GET fetches the whole body. With one, the file is
 * opened at its end and ranges are requested until position reaches the size, each body being
 * written and flushed before the next request. Failures are logged and set mErr, which ends the
 * routine. The routine shares mPro, mSize and mErr with the public getters.
 */
#include "net/WebDownTask.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "assets/Url.h"
#include "net/RangeAnswer.h"
#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Format.h"
#include "platform/engine/Log.h"
#include "platform/engine/web/WebRequest.h"
#include "util/CFile.h"
#include "util/VLogger.h"

namespace vask {

using torvex::EngineLog;
using torvex::WebRequest;

namespace {

using util::FilePtr;

[[noreturn]] void ThrowIo(const std::string& what, const std::string& path) {
    // The reason comes from errno, so call this directly after the call that failed.
    throw corelib::IOException(what + " [" + path + "]: " + std::strerror(errno));
}

// Opens an existing file for reading and writing, positioned at its end; the position is its length.
FilePtr OpenToResume(const std::string& path, std::int64_t& position) {
    FilePtr f(std::fopen(path.c_str(), "r+b"));
    if (!f) ThrowIo("can not open", path);
    if (fseeko(f.get(), 0, SEEK_END) != 0) ThrowIo("can not seek", path);
    const off_t at = ftello(f.get());
    if (at < 0) ThrowIo("can not seek", path);
    position = at;
    return f;
}

// Creates the file (an existing one is emptied) for reading and writing.
FilePtr Create(const std::string& path) {
    FilePtr f(std::fopen(path.c_str(), "w+b"));
    if (!f) ThrowIo("can not create", path);
    return f;
}

void WriteAll(std::FILE* f, const std::vector<std::uint8_t>& bytes, const std::string& path) {
    // fwrite may only fill the buffer, so a full disk can first show at the flush. Flushing here
    // reports it before the caller counts the bytes as stored.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) ThrowIo("can not write", path);
    if (std::fflush(f) != 0) ThrowIo("can not write", path);
}

// Empties the file and writes `bytes` from its start.
void Rewrite(std::FILE* f, const std::vector<std::uint8_t>& bytes, const std::string& path) {
    // The flush comes first so that no buffered bytes land after the cut. Truncating does not move
    // the file position, so without the seek the new bytes would start at the old offset behind a
    // gap of zeros.
    if (std::fflush(f) != 0 || ftruncate(fileno(f), 0) != 0 || fseeko(f, 0, SEEK_SET) != 0)
        ThrowIo("can not empty", path);
    WriteAll(f, bytes, path);
}

void LogFailure(const std::exception& e) { EngineLog::Error(util::VLogger::FailureText(e)); }

// Create(), or none after logging why not.
FilePtr TryCreate(const std::string& path) {
    try {
        return Create(path);
    } catch (const std::exception& e) {
        LogFailure(e);
        return nullptr;
    }
}

const std::vector<std::uint8_t>& BodyOf(const WebRequest& r) {
    // Static, so that a reference can be returned when the request has no handler. Otherwise the
    // bytes belong to the request, which must outlive their use.
    static const std::vector<std::uint8_t> kNone;
    const auto* h = r.downloadHandler();
    return h ? h->data() : kNone;
}

std::shared_ptr<WebRequest> Send(std::shared_ptr<WebRequest> r) {
    r->SetStallTimeout(WebDownTask::STALL_SECONDS);
    r->Send();
    return r;
}

}  // namespace

// The routine keeps a pointer to this task, so the task must stay at one address while the routine
// exists.
WebDownTask::WebDownTask(std::string url, std::string path, std::int32_t block)
    : mUrl(std::move(url)), mPath(std::move(path)), mBlock(std::max(MIN_BLOCK, block)), mOnDown(OnDown()) {}

WebDownTask::~WebDownTask() = default;

void WebDownTask::SetBlock(std::int32_t block) noexcept { mBlock = std::max(MIN_BLOCK, block); }

bool WebDownTask::isDone() const {
    try {
        // Step tells whether the routine has more to do, hence the negation.
        return !mOnDown.Step();
    } catch (const std::exception& e) {
        LogFailure(e);
        mErr = true;
        return true;
    }
}

void WebDownTask::Reset() {
    // The check itself advances a running download. A new routine clears mPro, mSize and mErr only
    // at its first step, so until then the getters still show the ended run.
    if (isDone()) mOnDown = OnDown();
}

LoadRoutine WebDownTask::OnDown() const {
    // 1. Begin.
    mPro = 0.0f;
    mSize = 0;
    mErr = false;
    // The first step only clears the state; the HEAD request goes out on the second.
    co_yield true;

    // 2-3. The size from the HEAD answer.
    bool sized = false;
    {
        auto head = Send(WebRequest::Head(Url::Dynamic(mUrl)));
        while (!head->isDone()) co_yield true;
        if (head->error()) {
            // A missing resource is a failure too: nothing would be downloaded.
            mErr = true;
            EngineLog::Info("download app failed: " + *head->error());
            co_return;
        }
        // A parsed length of 0 still counts as a size and leads to an empty file; only a missing
        // result selects the single GET.
        if (const auto length = ParseContentLength(head->GetResponseHeader("Content-Length"))) {
            mSize = *length;
            sized = true;
        }
    }

    // Copied once, so SetPath does not affect a download that has got this far, while mUrl and
    // mBlock are read again for each request.
    const std::string path = mPath;
    if (!sized) {
        // Without a length there is nothing to resume from: one GET of the whole body.
        FilePtr file = TryCreate(path);
        if (!file) {
            mErr = true;
            co_return;
        }
        EngineLog::Info(corelib::Format("download app current {0}/{1} ", 0, mSize));
        auto get = Send(WebRequest::Get(Url::Dynamic(mUrl)));
        while (!get->isDone()) {
            mPro = std::max(mPro, get->downloadProgress());
            co_yield true;
            EngineLog::Info(corelib::Format("{0}", mPro));
        }
        if (get->error()) {
            mErr = true;
            EngineLog::Info(*get->error());
        } else if (get->responseCode() != 200) {
            mErr = true;
            EngineLog::Error("download app answer " + std::to_string(get->responseCode()) + " to [" + mUrl + "]");
        } else {
            try {
                WriteAll(file.get(), BodyOf(*get), path);
                mSize = static_cast<std::int64_t>(BodyOf(*get).size());
                mPro = 1.0f;
            } catch (const std::exception& e) {
                LogFailure(e);
                mErr = true;
            }
        }
        co_return;
    }

    // 4. The destination: resumed from its length, else created.
    FilePtr file;
    std::int64_t position = 0;
    std::error_code ec;
    // With the error code overload a failed lookup does not throw; it counts as no file and leads
    // to TryCreate.
    if (std::filesystem::exists(path, ec)) {
        try {
            file = OpenToResume(path, position);
        } catch (const std::exception& e) {
            LogFailure(e);
            file.reset();
        }
        // A file longer than the resource is no part of it.
        if (file && position > mSize) file.reset();
    }
    if (!file) {
        // position may still hold the length of a file rejected above.
        position = 0;
        file = TryCreate(path);
        if (!file) {
            mErr = true;
            co_return;
        }
    }

    // 5-6.
    EngineLog::Info(corelib::Format("download app current {0}/{1} ", position, mSize));
    // Covers a file that is already complete and a resource of 0 bytes, so mSize is above 0 in the
    // divisions below.
    if (position >= mSize) {
        mPro = 1.0f;
        co_return;
    }

    // 7. The blocks.
    mPro = static_cast<float>(position) / static_cast<float>(mSize);
    // position equals the length of the file at the start of each round. Both range ends are
    // inclusive. With a size of 500000 and a block of 204800, full answers lead to the ranges 0-0,
    // 1-204801, 204802-409602 and 409603-499999.
    while (!mErr && position < mSize) {
        std::int64_t end = 0;
        if (position <= 0) {
            position = 0;
        } else {
            end = position + mBlock;
            if (end >= mSize) end = mSize - 1;
        }
        EngineLog::Info(corelib::Format("download app bytes={0}-{1}", position, end));
        auto get = WebRequest::Get(Url::Dynamic(mUrl));
        get->SetRequestHeader("Range", corelib::Format("bytes={0}-{1}", position, end));
        Send(get);
        const float span = static_cast<float>(end - position);
        while (!get->isDone()) {
            // Scales the progress of this range to the whole resource: halfway through 1-204801 of
            // 500000 bytes gives (0.5 * 204800 + 1) / 500000, about 0.205. The max below keeps the
            // shown progress from going back.
            const float at = (get->downloadProgress() * span + static_cast<float>(position)) / static_cast<float>(mSize);
            mPro = std::max(mPro, at);
            co_yield true;
            EngineLog::Info(corelib::Format("{0}", mPro));
        }
        if (get->error()) {
            mErr = true;
            EngineLog::Info(*get->error());
            break;
        }
        const auto& body = BodyOf(*get);
        // The verdict decides whether the body continues the file, replaces it or is refused;
        // nothing is written before it.
        const RangeVerdict verdict = JudgeRangeAnswer(
            {get->responseCode(), get->GetResponseHeader("Content-Range"), get->GetResponseHeader("Content-Length"),
             body.size()},
            position, end, mSize);
        try {
            switch (verdict.use) {
                case RangeUse::Append:
                    WriteAll(file.get(), body, path);
                    position += static_cast<std::int64_t>(body.size());
                    break;
                case RangeUse::Whole:
                    // The body stands for the resource from byte 0, so it replaces what was
                    // stored, and position is counted afresh from its length.
                    Rewrite(file.get(), body, path);
                    position = static_cast<std::int64_t>(body.size());
                    break;
                case RangeUse::Fail:
                    mErr = true;
                    EngineLog::Error("download app [" + mUrl + "]: " + verdict.reason);
                    break;
            }
        } catch (const std::exception& e) {
            LogFailure(e);
            mErr = true;
        }
        // end is at most mSize - 1, so the formula above stops just short of 1 and the final value
        // is set here.
        if (!mErr && position >= mSize) mPro = 1.0f;
    }
    // 8. The file closes with the routine.
}

}  // namespace vask
