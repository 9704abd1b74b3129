#pragma once
// Whole-file replacement that a crash or a full disk cannot leave half done: the bytes go to a
// temporary file beside the target, are flushed to the device, renamed over the target, and
// the folder is flushed so the rename itself lasts. Temporary files end in kTempSuffix; those
// a dead process left behind are removed at the first replacement in their folder.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corelib {

class AtomicFile {
public:
    static constexpr std::string_view kTempSuffix = ".vtmp";

    // Whether a missing folder of the target is made or is a failure.
    enum class Folder { Create, MustExist };

    // Replaces `path` with `bytes`. Throws IOException (naming the file and the system's
    // reason) when any step fails; then whatever was at `path` stays and the temporary file is
    // gone. Any thread may call it.
    static void Replace(const std::string& path, std::span<const std::uint8_t> bytes, Folder folder = Folder::Create);
    static void Replace(const std::string& path, std::string_view bytes, Folder folder = Folder::Create);

    // The same replacement written in pieces: the temporary file is made by the constructor,
    // Commit() flushes it and renames it over the target; without Commit it is removed and the
    // target stays. Throws IOException as Replace does.
    class Stream {
    public:
        explicit Stream(const std::string& path, Folder folder = Folder::Create);
        ~Stream();
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;

        void Write(std::span<const std::uint8_t> bytes);
        // Overwrites bytes written before, from `offset` on.
        void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
        std::uint64_t size() const noexcept { return size_; }
        void Commit();

    private:
        std::string path_, folder_, temp_;
        int fd_ = -1;
        std::uint64_t size_ = 0;
        bool committed_ = false;
    };

    // Removes the temporary files in `folder` whose writing process is no longer running;
    // returns how many went. Replace() calls it once per folder and process.
    static int RemoveStaleTemps(const std::string& folder);
};

}  // namespace corelib
