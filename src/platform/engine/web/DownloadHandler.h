#pragma once
// Receivers of a web request's body. Every handler keeps the received bytes; the texture, audio
// clip and bundle handlers turn them into their asset once the transfer has ended well.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torvex {

enum class DownloadHandlerKind { Buffer, Texture, AudioClip, AssetBundle };

class DownloadHandler {
public:
    virtual ~DownloadHandler() = default;
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;

    DownloadHandlerKind kind() const noexcept { return kind_; }

    // The bytes received so far (all of them once the request is done).
    const std::vector<std::uint8_t>& data() const noexcept { return data_; }
    bool hasData() const noexcept { return !data_.empty(); }
    // The received bytes as UTF-8 text.
    std::string text() const;

    // Called by the request while the body arrives.
    void Receive(const char* bytes, std::size_t count);
    // Room for an announced body; announced sizes beyond a sane bound are not trusted up front.
    void Reserve(std::uint64_t announced);
    // Drops the received bytes and whatever was made from them.
    virtual void Release() noexcept;
    // Checked once the body arrived without a transfer error: an error text fails the request.
    virtual std::optional<std::string> Verify() const { return std::nullopt; }
    // Called by the request when the transfer ended: `succeeded` without any error.
    void MarkComplete(bool succeeded) noexcept {
        complete_ = true;
        succeeded_ = succeeded;
    }
    // True once the body arrived whole and without error: only then is it decoded.
    bool isComplete() const noexcept { return complete_ && succeeded_; }

protected:
    explicit DownloadHandler(DownloadHandlerKind kind) noexcept : kind_(kind) {}

private:
    DownloadHandlerKind kind_;
    bool complete_ = false;
    bool succeeded_ = false;
    std::vector<std::uint8_t> data_;
};

// Keeps the body in memory.
class BufferDownloadHandler final : public DownloadHandler {
public:
    BufferDownloadHandler() noexcept : DownloadHandler(DownloadHandlerKind::Buffer) {}
};

}  // namespace torvex
