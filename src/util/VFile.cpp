/*
 * Turns POSIX calls and corelib's atomic replacement into whole-file operations whose I/O failures
 * end as a log line and a plain result. A read asks for the size first, then opens the file and
 * fills a buffer of exactly that size. The helpers throw on errors, and the methods that call them
 * catch and log.
 */
#include "util/VFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/corelib/AtomicFile.h"
#include "platform/corelib/Exceptions.h"
#include "platform/corelib/FileDescriptor.h"
#include "util/VLogger.h"

namespace vask::io {

namespace {

using corelib::FileDescriptor;
using util::VLogger;

// The error number is passed in because building the text could change errno.
[[noreturn]] void ThrowIo(int err, std::string_view what, std::string_view path) {
    const std::string text = std::string(what) + " '" + std::string(path) + "': " + std::strerror(err);
    if (err == ENOENT) throw corelib::FileNotFoundException(text);
    throw corelib::IOException(text);
}

// Regular file at the path: its size; otherwise none.
std::optional<int64_t> RegularFileSize(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts. Any stat failure, denied
    // access included, looks like a missing file and goes unlogged.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<int64_t>(st.st_size);
}

// Reads exactly `size` bytes; the end of the file before that is a failure.
Bytes ReadWhole(const std::string& path, int64_t size) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) ThrowIo(errno, "Could not open file", path);
    Bytes data(static_cast<size_t>(size));
    size_t done = 0;
    // One read may deliver less than asked: with 10 bytes wanted and 4 delivered, the next call
    // asks for 6 at offset 4. Bytes appended after the size was taken are not read.
    while (done < data.size()) {
        const ssize_t n = ::read(fd.get(), data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowIo(errno, "Could not read file", path);
        }
        // Without this exit, a file that shrank since the size was taken would keep the loop
        // running forever.
        if (n == 0)
            throw corelib::EndOfStreamException("File '" + path + "' ended after " + std::to_string(done) + " of " +
                                                std::to_string(data.size()) + " bytes.");
        done += static_cast<size_t>(n);
    }
    return data;
}

void LogFailure(const std::exception& e) { VLogger::Log(VLogger::FailureText(e)); }

}  // namespace

int64_t VFile::Length(std::string_view path) { return RegularFileSize(std::string(path)).value_or(0); }

void VFile::Delete(std::string_view path) {
    const std::string p(path);
    // ENOTDIR means a parent in the path is not a directory, so the file cannot exist there.
    if (::unlink(p.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) return;
    const int err = errno;
    // Thrown and caught on the spot so that the log text carries the exception's kind.
    try {
        ThrowIo(err, "Could not delete file", p);
    } catch (const std::exception& e) {
        VLogger::Log("Delete File [" + p + "] error detail:\n" + VLogger::FailureText(e));
    }
}

std::optional<Bytes> VFile::ReadFile(std::string_view path) {
    const std::string p(path);
    try {
        const auto size = RegularFileSize(p);
        if (!size) return std::nullopt;
        if (*size <= 0) {
            Delete(p);
            return std::nullopt;
        }
        return ReadWhole(p, *size);
    } catch (const std::exception& e) {
        LogFailure(e);
        return std::nullopt;
    }
}

bool VFile::WriteFile(std::string_view path, ByteSpan data) {
    try {
        corelib::AtomicFile::Replace(std::string(path), data);
        return true;
    } catch (const std::exception& e) {
        LogFailure(e);
        return false;
    }
}

void VFile::IO_READ(const FileTask& task) {
    // Starts as the fallback; only a completed read replaces it, so a missing, empty or failing
    // file leaves the task's data for the callback.
    std::optional<Bytes> result = task.data;
    try {
        if (const auto size = RegularFileSize(task.path)) {
            if (*size < 1) {
                Delete(task.path);
            } else {
                result = ReadWhole(task.path, *size);
            }
        }
    } catch (const std::exception& e) {
        LogFailure(e);
    }
    // Called outside the try, so an exception from the callback reaches the caller instead of
    // being logged as a read failure.
    if (task.readCallBack) task.readCallBack(result);
}

void VFile::IO_WRITE(const FileTask& task) {
    bool ok = false;
    try {
        // Absent data is logged and reported as false; a present but empty array still goes to
        // Replace.
        if (!task.data) throw corelib::ArgumentNullException("data");
        corelib::AtomicFile::Replace(task.path, *task.data);
        ok = true;
    } catch (const std::exception& e) {
        LogFailure(e);
    }
    if (task.writeCallBack) task.writeCallBack(ok);
}

}  // namespace vask::io
