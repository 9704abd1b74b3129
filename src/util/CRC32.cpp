/*
 * Computes CRC-32 through zlib over memory or over a file read in 64 KiB blocks, on the caller's
 * thread or on a detached worker. Start sets the deadline first, then gives the worker its own
 * reference to the shared State, so the object may be destroyed while the worker still runs. The
 * polling methods look only at that State's atomics and the deadline and never wait.
 */
#include "util/CRC32.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/corelib/Clock.h"
#include "platform/corelib/Exceptions.h"
#include "util/CFile.h"
#include "util/CrcTable.h"
#include "util/VLogger.h"

namespace vask::util {

namespace {

// zlib's CRC-32 is the same function as the table form, and fast.
uint32_t Update(uint32_t crc, const uint8_t* p, size_t n) {
    return static_cast<uint32_t>(crc32_z(crc, p, n));
}

[[noreturn]] void ThrowFileError(int err, std::string_view path) {
    const std::string quoted = "'" + std::string(path) + "'";
    if (err == ENOENT) throw corelib::FileNotFoundException("Could not find file " + quoted + ".");
    throw corelib::IOException(std::string(std::strerror(err)) + " : " + quoted);
}

}  // namespace

const std::array<uint32_t, 256> CRC32::Table = detail::MakeReflectedCrcTable<uint32_t>(0xEDB88320u);

uint32_t CRC32::Calc(ByteSpan data, int32_t from, int32_t count) {
    const int64_t size = static_cast<int64_t>(data.size());
    const int64_t start = from < 0 ? 0 : from;
    if (start >= size) return 0;
    // With 100 bytes, from 90 and count 20, the end is 110, cut to 100, so 10 bytes are covered.
    int64_t end = count <= 0 ? size : start + static_cast<int64_t>(count);
    if (end > size) end = size;
    return Update(0, data.data() + start, static_cast<size_t>(end - start));
}

uint32_t CRC32::CalcFile(std::string_view filePath) {
    if (filePath.empty()) return 0;
    try {
        const std::string path(filePath);
        FilePtr f(std::fopen(path.c_str(), "rb"));
        if (!f) ThrowFileError(errno, filePath);
        uint32_t crc = 0;
        auto buffer = std::make_unique<uint8_t[]>(64 * 1024);
        for (;;) {
            const size_t n = std::fread(buffer.get(), 1, 64 * 1024, f.get());
            if (n > 0) crc = Update(crc, buffer.get(), n);
            // A short read is either the end of the file or an error, and ferror tells which, so
            // the checksum of a partly read file is not returned.
            if (n < 64 * 1024) {
                if (std::ferror(f.get())) ThrowFileError(errno ? errno : EIO, filePath);
                break;
            }
        }
        return crc;
    } catch (const std::exception& e) {
        VLogger::Log("CalculateCRC32 For " + std::string(filePath) + " Error:" + VLogger::FailureText(e));
        return 0;
    }
}

template <class Work>
void CRC32::Start(Work work) {
    _expTime = corelib::Clock::Current().SteadyTicks() + TIME_OUT_TICKS;
    std::thread worker([state = state_, work = std::move(work)]() mutable {
        // The checksum goes in before the flag: whoever sees ended set through an acquire load
        // then also sees the final value.
        state->crc.store(work(), std::memory_order_release);
        state->ended.store(true, std::memory_order_release);
    });
    // Read before detach, which leaves the thread object without an id.
    threadId_ = worker.get_id();
    worker.detach();
}

CRC32::CRC32(std::string fileName) {
    Start([fileName = std::move(fileName)] { return CalcFile(fileName); });
}

CRC32::CRC32(Bytes data, int32_t from, int32_t count) {
    Start([data = std::move(data), from, count] { return Calc(data, from, count); });
}

bool CRC32::isTimeOut() const { return corelib::Clock::Current().SteadyTicks() > _expTime; }

bool CRC32::isDone() const {
    if (state_->ended.load(std::memory_order_acquire)) return true;
    // After a timeout crc() can still be 0, so being done does not imply a result.
    return isTimeOut();
}

}  // namespace vask::util
