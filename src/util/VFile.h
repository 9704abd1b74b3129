#pragma once
// Whole-file helpers: an empty file counts as no file. Stateless; any thread may call them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/Bytes.h"

namespace vask::io {

using util::ByteSpan;
using util::Bytes;

class VFile {
public:
    // What the two thread-pool work items are given.
    struct FileTask {
        std::string path;
        // Bytes to write; for a read, what the callback gets when nothing is read.
        std::optional<Bytes> data;
        std::function<void(const std::optional<Bytes>&)> readCallBack;
        std::function<void(bool)> writeCallBack;
    };

    // Length in bytes; 0 when no file is at the path.
    static int64_t Length(std::string_view path);
    // Deletes the file; a missing file or directory is no error, other failures are logged.
    static void Delete(std::string_view path);
    // The whole file; none when it is missing. An empty file is deleted and gives none. A
    // failure, a short read included, is logged and gives none.
    static std::optional<Bytes> ReadFile(std::string_view path);
    // Replaces `path` with `data` through corelib::AtomicFile (a flushed temporary file beside
    // it, renamed over it; the directory is created when missing). True when the whole array
    // was written. On failure whatever was at `path` stays, and the failure is logged.
    static bool WriteFile(std::string_view path, ByteSpan data);

    // The thread-pool work items: read (the file's bytes, or the task's data when there are
    // none, to readCallBack) and write (the result to writeCallBack). Callbacks run on the
    // calling thread.
    static void IO_READ(const FileTask& task);
    static void IO_WRITE(const FileTask& task);
};

}  // namespace vask::io
