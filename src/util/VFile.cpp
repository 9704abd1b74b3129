#include "util/VFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/corelib/Exceptions.h"
#include "util/VLogger.h"

namespace vask::io {

namespace {

using util::VLogger;

[[noreturn]] void ThrowIo(int err, std::string_view what, std::string_view path) {
    const std::string text = std::string(what) + " '" + std::string(path) + "': " + std::strerror(err);
    if (err == ENOENT) throw corelib::FileNotFoundException(text);
    throw corelib::IOException(text);
}

// Regular file at the path: its size; otherwise none.
std::optional<int64_t> RegularFileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<int64_t>(st.st_size);
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now and reports a failure of the close.
    int Close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// Reads exactly `size` bytes; the end of the file before that is a failure.
Bytes ReadWhole(const std::string& path, int64_t size) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) ThrowIo(errno, "Could not open file", path);
    Bytes data(static_cast<size_t>(size));
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(fd.get(), data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowIo(errno, "Could not read file", path);
        }
        if (n == 0)
            throw corelib::EndOfStreamException("File '" + path + "' ended after " + std::to_string(done) + " of " +
                                                std::to_string(data.size()) + " bytes.");
        done += static_cast<size_t>(n);
    }
    return data;
}

std::string TempNameBeside(const std::string& path) {
    static std::atomic<uint64_t> counter{0};
    return path + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

// Writes to a temporary file beside `path`, then renames it over `path`. Returns false
// (without throwing) when the written length differs; throws on any failure. The temporary
// file never survives.
bool WriteReplacing(const std::string& path, ByteSpan data) {
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    if (!dir.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec)) {
            std::filesystem::create_directories(dir, ec);
            if (ec) ThrowIo(ec.value(), "Could not create directory", dir.string());
        }
    }
    const std::string temp = TempNameBeside(path);
    struct RemoveTemp {
        const std::string& name;
        bool keep = false;
        ~RemoveTemp() {
            if (!keep) ::unlink(name.c_str());
        }
    } guard{temp};
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) ThrowIo(errno, "Could not create file", temp);
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd.get(), data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowIo(errno, "Could not write file", temp);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd.get()) != 0) ThrowIo(errno, "Could not flush file", temp);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) ThrowIo(errno, "Could not read the length of", temp);
    if (fd.Close() != 0) ThrowIo(errno, "Could not close file", temp);
    if (static_cast<uint64_t>(st.st_size) != data.size()) return false;
    if (::rename(temp.c_str(), path.c_str()) != 0) ThrowIo(errno, "Could not replace file", path);
    guard.keep = true;
    return true;
}

void LogFailure(const std::exception& e) { VLogger::Log(VLogger::FailureText(e)); }

}  // namespace

int64_t VFile::Length(std::string_view path) { return RegularFileSize(std::string(path)).value_or(0); }

void VFile::Delete(std::string_view path) {
    const std::string p(path);
    if (::unlink(p.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) return;
    const int err = errno;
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
        return WriteReplacing(std::string(path), data);
    } catch (const std::exception& e) {
        LogFailure(e);
        return false;
    }
}

void VFile::IO_READ(const FileTask& task) {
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
    if (task.readCallBack) task.readCallBack(result);
}

void VFile::IO_WRITE(const FileTask& task) {
    bool ok = false;
    try {
        if (!task.data) throw corelib::ArgumentNullException("data");
        ok = WriteReplacing(task.path, *task.data);
    } catch (const std::exception& e) {
        LogFailure(e);
    }
    if (task.writeCallBack) task.writeCallBack(ok);
}

}  // namespace vask::io
