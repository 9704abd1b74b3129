#include "platform/engine/web/DownloadHandler.h"

#include <algorithm>

namespace torvex {

namespace {
// An announced length is outside input: reserve at most this much ahead of the bytes themselves.
constexpr std::uint64_t kMaxReserve = 256ull << 20;
}  // namespace

std::string DownloadHandler::text() const {
    return std::string(reinterpret_cast<const char*>(data_.data()), data_.size());
}

void DownloadHandler::Receive(const char* bytes, std::size_t count) {
    data_.insert(data_.end(), reinterpret_cast<const std::uint8_t*>(bytes),
                 reinterpret_cast<const std::uint8_t*>(bytes) + count);
}

void DownloadHandler::Reserve(std::uint64_t announced) {
    data_.reserve(data_.size() + static_cast<std::size_t>(std::min(announced, kMaxReserve)));
}

void DownloadHandler::Release() noexcept {
    std::vector<std::uint8_t>().swap(data_);
}

}  // namespace torvex
