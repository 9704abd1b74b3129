#pragma once
// CRC-32 (as in gzip and zlib) of a byte range or a file, synchronously, or on a thread of its
// own through an object that is polled for completion.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "util/Bytes.h"

namespace vask::util {

class CRC32 {
public:
    // Reflected polynomial 0xEDB88320.
    static const std::array<uint32_t, 256> Table;
    // 10 s in 100 ns ticks.
    static constexpr int64_t TIME_OUT_TICKS = 100'000'000;

    // CRC-32 of data[from, from + count), to the end when `count` <= 0. The end is computed in
    // 64 bits and cut to the data; a negative start counts as 0; nothing to cover gives 0.
    static uint32_t Calc(ByteSpan data, int32_t from = 0, int32_t count = 0);
    // CRC-32 of a file; 0 for an empty path, an empty file or a failure (which is logged).
    static uint32_t CalcFile(std::string_view filePath);

    // Start a thread of its own that computes CalcFile(fileName) / Calc(data, from, count).
    // The thread is never stopped: a timed-out worker runs on and may store its result later.
    explicit CRC32(std::string fileName);
    CRC32(Bytes data, int32_t from, int32_t count);

    CRC32(const CRC32&) = delete;
    CRC32& operator=(const CRC32&) = delete;

    std::thread::id thread() const { return threadId_; }
    // The result; 0 until the worker has stored it.
    uint32_t crc() const { return state_->crc.load(std::memory_order_acquire); }
    // The clock has passed the construction time plus TIME_OUT_TICKS.
    bool isTimeOut() const;
    // The worker has ended, or it still runs and has timed out.
    bool isDone() const;
    float process() const { return isDone() ? 1.0f : 0.0f; }
    std::string processMsg() const { return ""; }

private:
    struct State {
        std::atomic<uint32_t> crc{0};
        std::atomic<bool> ended{false};
    };
    template <class Work>
    void Start(Work work);

    std::shared_ptr<State> state_ = std::make_shared<State>();
    int64_t _expTime = 0;
    std::thread::id threadId_;
};

}  // namespace vask::util
