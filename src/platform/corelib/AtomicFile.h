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

    // Removes the temporary files in `folder` whose writing process is no longer running;
    // returns how many went. Replace() calls it once per folder and process.
    static int RemoveStaleTemps(const std::string& folder);
};

}  // namespace corelib
