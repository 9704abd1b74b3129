/*
 * Writes new contents to a uniquely named temporary file, then swaps it over the target in a
 * single rename. Replace is a one-shot wrapper around Stream, whose constructor prepares the
 * folder, sweeps leftovers and opens the file. Write appends through WriteAt, Commit publishes,
 * and the destructor discards whatever was not committed. Streams on different threads share just
 * the name counter and the set of swept folders.
 */
#include "platform/corelib/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/FileDescriptor.h"

namespace corelib {

namespace {

namespace fs = std::filesystem;

// The error number is passed by value, so building the message cannot change it.
[[noreturn]] void Fail(std::string_view what, const std::string& path, int err) {
    throw IOException(std::string(what) + " '" + path + "': " + std::strerror(err));
}

// "<target>.<pid>-<n>.vtmp": unique among concurrent writers, and tells whose it is.
std::string TempName(const std::string& path) {
    static std::atomic<std::uint64_t> counter{0};
    return path + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
           std::string(AtomicFile::kTempSuffix);
}

// The writer's process id in a temporary file's name; 0 when the name is not one of ours.
pid_t WriterOf(std::string_view name) {
    if (name.size() <= AtomicFile::kTempSuffix.size() || !name.ends_with(AtomicFile::kTempSuffix)) return 0;
    name.remove_suffix(AtomicFile::kTempSuffix.size());
    // Searching from the right lets the target's own name hold dots and dashes:
    // "my-a.txt.812-3.vtmp" loses its suffix, the last dash ends the id, the dot before it starts
    // it, and the result is 812.
    const std::size_t dash = name.rfind('-');
    const std::size_t dot = name.rfind('.', dash);
    if (dash == std::string_view::npos || dot == std::string_view::npos) return 0;
    const std::string_view pid = name.substr(dot + 1, dash - dot - 1);
    long value = 0;
    const auto [end, ec] = std::from_chars(pid.data(), pid.data() + pid.size(), value);
    if (ec != std::errc() || end != pid.data() + pid.size() || value <= 0) return 0;
    return static_cast<pid_t>(value);
}

// Signal 0 delivers nothing and just tests for existence. Failure other than ESRCH, such as EPERM
// for another user's process, still counts as running, so a live writer's file is kept.
bool Running(pid_t pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH; }

// The first replacement in a folder clears what earlier runs left there.
void SweepOnce(const std::string& folder) {
    static std::mutex m;
    static std::set<std::string> swept;
    {
        // The lock covers just the set, so slow directory work does not hold up writers in other
        // folders.
        std::lock_guard lock(m);
        if (!swept.insert(folder).second) return;
    }
    AtomicFile::RemoveStaleTemps(folder);
}

void SyncFolder(const std::string& folder) {
    FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) Fail("Could not open the folder", folder, errno);
    // Some file systems cannot flush a folder; the rename is then as safe as they make it.
    if (::fsync(fd.get()) != 0 && errno != EINVAL) Fail("Could not flush the folder", folder, errno);
}

}  // namespace

void AtomicFile::Replace(const std::string& path, std::span<const std::uint8_t> bytes, Folder make) {
    Stream out(path, make);
    out.Write(bytes);
    out.Commit();
}

AtomicFile::Stream::Stream(const std::string& path, Folder make) : path_(path) {
    folder_ = fs::path(path).parent_path().string();
    if (!folder_.empty() && make == Folder::Create) {
        std::error_code ec;
        if (!fs::is_directory(folder_, ec)) {
            fs::create_directories(folder_, ec);
            if (ec) Fail("Could not create the folder", folder_, ec.value());
        }
    }
    // Under MustExist a missing folder is not reported here: the sweep finds nothing and the open
    // below fails.
    SweepOnce(folder_);
    temp_ = TempName(path);
    // O_EXCL makes the open fail rather than reuse an existing file. Being in the target's folder
    // keeps the later rename within one file system.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) Fail("Could not create the file", temp_, errno);
}

AtomicFile::Stream::~Stream() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temp_.c_str());
}

void AtomicFile::Stream::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) Fail("Could not write the file", temp_, EBADF);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // pwrite may accept fewer bytes than asked, so the loop continues from what was done. An
        // interrupted call is simply retried.
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("Could not write the file", temp_, errno);
        }
        done += static_cast<std::size_t>(n);
    }
    // Patching bytes inside the file must not move the append position: 4 bytes at offset 0 of a
    // 100-byte file leave size_ at 100, where the next Write goes.
    size_ = std::max<std::uint64_t>(size_, offset + bytes.size());
}

void AtomicFile::Stream::Write(std::span<const std::uint8_t> bytes) { WriteAt(size_, bytes); }

void AtomicFile::Stream::Commit() {
    if (fd_ < 0) Fail("Could not write the file", temp_, EBADF);
    // The data must reach the device before the rename, or a crash could leave the target's name
    // on incomplete contents.
    if (::fsync(fd_) != 0) Fail("Could not flush the file", temp_, errno);
    const int rc = ::close(fd_);
    // Cleared before the result is checked, so the destructor cannot close the same descriptor
    // number twice. It also makes later writes or commits fail with EBADF.
    fd_ = -1;
    if (rc != 0) Fail("Could not close the file", temp_, errno);
    if (::rename(temp_.c_str(), path_.c_str()) != 0) Fail("Could not replace the file", path_, errno);
    // From here the temporary name no longer exists, so the destructor has nothing to unlink.
    committed_ = true;
    SyncFolder(folder_);
}

void AtomicFile::Replace(const std::string& path, std::string_view bytes, Folder make) {
    Replace(path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
            make);
}

int AtomicFile::RemoveStaleTemps(const std::string& folder) {
    int removed = 0;
    std::error_code ec;
    // A folder that cannot be read ends the loop quietly with the count so far.
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const pid_t writer = WriterOf(name);
        std::error_code fec;
        // This process's own id counts as running, so files of its concurrent streams survive the
        // sweep.
        if (writer == 0 || Running(writer) || !it->is_regular_file(fec)) continue;
        if (fs::remove(it->path(), fec)) ++removed;
    }
    return removed;
}

}  // namespace corelib
