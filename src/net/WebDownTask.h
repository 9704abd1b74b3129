#pragma once
// One HTTP resource downloaded into one file in byte ranges, resuming from the length of the
// file already there. The task has no thread or timer: every read of isDone() advances it by one
// step, so whoever polls it once per frame drives it. Main thread only.

#include <cstdint>
#include <string>

#include "assets/LoadRoutine.h"
#include "core/IProgress.h"
#include "platform/corelib/Object.h"

namespace vask {

class WebDownTask : public corelib::Object, public IProgress {
public:
    static constexpr std::int32_t DEFAULT_BLOCK = 204800;
    static constexpr std::int32_t MIN_BLOCK = 1024;
    // Seconds a request may go without receiving a byte before it fails (tests lower it).
    static inline long STALL_SECONDS = 30;

    // Stores url and path and max(MIN_BLOCK, block); runs nothing yet.
    WebDownTask(std::string url, std::string path, std::int32_t block = DEFAULT_BLOCK);
    ~WebDownTask() override;

    const std::string& url() const noexcept { return mUrl; }
    void SetUrl(std::string url) { mUrl = std::move(url); }
    const std::string& path() const noexcept { return mPath; }
    void SetPath(std::string path) { mPath = std::move(path); }
    std::int32_t block() const noexcept { return mBlock; }
    void SetBlock(std::int32_t block) noexcept;
    // The resource's size from the HEAD answer; 0 when it gave none.
    std::int64_t size() const noexcept { return mSize; }
    // size() / 1024, truncated.
    double sizekb() const noexcept { return static_cast<double>(mSize / 1024); }
    bool error() const noexcept { return mErr; }

    float process() const override { return mPro; }
    // Advances the download by one step; true once it has ended (complete, or with error()).
    // A step that throws is logged as an error and ends the task with error().
    bool isDone() const override;
    bool isTimeOut() const override { return false; }
    std::string processMsg() const override { return mProcessMsg; }
    void SetProcessMsg(std::string msg) { mProcessMsg = std::move(msg); }

    // One more step; once the task has ended, the next isDone() starts it over.
    void Reset();

    std::string ToString() const override { return "WebDownTask"; }

private:
    LoadRoutine OnDown() const;

    std::string mUrl;
    std::string mPath;
    // The stepping state changes under isDone(), which the progress interface reads as const.
    mutable float mPro = 0.0f;
    mutable std::int64_t mSize = 0;
    std::int32_t mBlock = DEFAULT_BLOCK;
    mutable bool mErr = false;
    mutable LoadRoutine mOnDown;
    std::string mProcessMsg;
};

}  // namespace vask
