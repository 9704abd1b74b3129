/*
 * Records engine log entries in dated files, starts a new file when one reaches the size limit,
 * deletes old files by age and reads a day's files back, plain or gzipped. Start subscribes to the
 * log event and opens a file; OnTorvexLog then formats each entry and passes it to Write, through
 * the thread pool when the entry comes from the main thread. Write appends under fileLock and
 * handles rotation. recDir takes settingsLock while fileLock may be held, so code holding
 * settingsLock must never take fileLock.
 */
#include "core/LogRec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "core/CoreLog.h"
#include "core/ThreadManager.h"
#include "platform/corelib/Clock.h"
#include "platform/corelib/DateFormat.h"
#include "platform/corelib/Exceptions.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"

namespace fs = std::filesystem;

namespace vask {

namespace {

// Indexed by log type, as kTag is; true drops the entry, so type 3, tagged "I", is not recorded.
constexpr bool kFilter[5] = {false, false, false, true, false};
constexpr const char* kTag[5] = {"ERROR", "ASSERT", "WARNING", "I", "EXCEPTION"};
constexpr int64_t kMsPerDay = 86'400'000;
constexpr std::size_t kBlock = 4096;

struct RecState {
    std::mutex settingsLock;  // guards recDir and the creation-time source
    std::string recDir;       // empty: the default
    LogRec::CreationTimeSource creationTime;
    // Atomic because Write and the setters use these without settingsLock.
    std::atomic<int> keepDay{LogRec::DEFAULT_KEEP_DAY};
    std::atomic<int32_t> singleSize{LogRec::DEFAULT_SINGLE_SIZE};

    std::mutex fileLock;  // _FileLock: guards the open file
    // -1 means no file is open, and then length is 0 and path empty outside a rotation.
    int fd = -1;
    int64_t length = 0;
    std::string path;

    std::atomic<bool> attached{false};
};

RecState& R() {
    static RecState* s = new RecState;  // outlives exit: pool threads may still write
    return *s;
}

// Set on a thread while it reports a recorder failure, so that report is not recorded again.
thread_local bool tReporting = false;

// Only the address matters: it identifies this subscription when it is removed.
const int kHandlerKey = 0;

std::string DefaultRecDir() { return torvex::Application::persistentDataPath() + "/tlog/"; }

[[noreturn]] void ThrowIo(const std::string& what, const std::string& path) {
    // Reads errno, so a caller must come here straight after the failed call or restore errno
    // first.
    throw corelib::IOException(what + " '" + path + "': " + std::strerror(errno));
}

int64_t FileSystemCreationTime(const std::string& path) {
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &st) != 0) ThrowIo("Cannot inspect", path);
    // Not every file system reports a birth time; the mask tells whether it was filled in, and the
    // modification time stands in otherwise.
    const statx_timestamp& t = (st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_mtime;
    return t.tv_sec * 1000 + t.tv_nsec / 1'000'000;
}

int64_t CreationTime(const std::string& path) {
    LogRec::CreationTimeSource source;
    {
        std::lock_guard lk(R().settingsLock);
        // Copied under the lock but called after its release, so a source that calls back into the
        // settings does not deadlock.
        source = R().creationTime;
    }
    return source ? source(path) : FileSystemCreationTime(path);
}

// Age in days, with fractions.
double AgeDays(const std::string& path) {
    const int64_t now = corelib::Clock::Current().UnixMilliseconds();
    // A file created 36 hours ago gives 129,600,000 / 86,400,000 = 1.5.
    return static_cast<double>(now - CreationTime(path)) / static_cast<double>(kMsPerDay);
}

// The ".log" files of recDir in listing order.
std::vector<std::string> ListLogs() {
    const std::string dir = LogRec::recDir();
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        throw corelib::DirectoryNotFoundException("Could not find a part of the path '" + dir + "'.");
    std::vector<std::string> out;
    // An error while listing ends the loop, and the names found so far are still returned. The
    // iterator promises no particular order.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".log") == 0) out.push_back(dir + name);
    }
    return out;
}

// Number 0 gives "base.log" and 7 gives "base-007.log"; numbers from 1000 on simply grow wider.
std::string SequenceName(const std::string& base, int n) {
    if (n == 0) return base + ".log";
    char buf[16];
    std::snprintf(buf, sizeof buf, "-%03d.log", n);
    return base + buf;
}

bool PathExists(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

void Attach() {
    auto& ev = torvex::Log::threadedMessage();
    // Dropping any earlier subscription first keeps a repeated Start from recording each entry
    // twice.
    ev.UnsubscribeKey(&kHandlerKey);
    ev.Subscribe(&kHandlerKey, [](const torvex::LogEntry& e) {
        LogRec::OnTorvexLog(e.message, e.stackTrace, static_cast<int>(e.type));
    });
    R().attached.store(true);
}

void Detach() {
    torvex::Log::threadedMessage().UnsubscribeKey(&kHandlerKey);
    R().attached.store(false);
}

// Writes and reports instead of raising; the report itself is never recorded.
void WriteReported(const std::vector<uint8_t>& record) noexcept {
    try {
        LogRec::Write(record);
    } catch (...) {
        tReporting = true;
        corelog::Report("LogRec write", std::current_exception());
        tReporting = false;
    }
}

// Collects a day's files into `sink`, reporting and skipping files it cannot handle.
template <class Sink>
void CopyDay(const std::vector<std::string>& files, Sink&& sink) {
    std::vector<uint8_t> block(kBlock);
    for (const auto& path : files) {
        // A failure affects one file only: it is logged, the blocks already passed to sink stay
        // there, and the next file follows.
        try {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) ThrowIo("Cannot open", path);
            for (;;) {
                const ssize_t n = ::read(fd, block.data(), block.size());
                if (n < 0) {
                    if (errno == EINTR) continue;
                    // close may change errno, which ThrowIo needs for its message.
                    const int err = errno;
                    ::close(fd);
                    errno = err;
                    ThrowIo("Cannot read", path);
                }
                if (n == 0) break;
                sink(block.data(), static_cast<std::size_t>(n));
            }
            ::close(fd);
        } catch (const corelib::IOException& e) {
            corelog::Exception(e);
        }
    }
}

// Streams data into a gzip image appended to out_, which must outlive this object. Call Put as
// often as needed, then Finish once; without Finish the image is incomplete.
class Gzip {
public:
    explicit Gzip(std::vector<uint8_t>& out) : out_(out) {
        // 15 is the largest window size, and adding 16 makes zlib write a gzip header and trailer
        // instead of its own.
        if (deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw corelib::InvalidOperationException("gzip compressor could not start");
    }
    ~Gzip() { deflateEnd(&z_); }
    // A copy would share zlib's internal state, and both destructors would free it.
    Gzip(const Gzip&) = delete;
    Gzip& operator=(const Gzip&) = delete;
    void Put(const uint8_t* data, std::size_t n) { Run(data, n, Z_NO_FLUSH); }
    void Finish() { Run(nullptr, 0, Z_FINISH); }

private:
    void Run(const uint8_t* data, std::size_t n, int flush) {
        z_.next_in = const_cast<Bytef*>(data);
        z_.avail_in = static_cast<uInt>(n);
        uint8_t buf[kBlock];
        int rc;
        // A completely filled buffer may mean more output is waiting, so deflate runs again until
        // it leaves room. When finishing, the loop also waits for Z_STREAM_END, the sign that the
        // trailer is out.
        do {
            z_.next_out = buf;
            z_.avail_out = sizeof buf;
            rc = deflate(&z_, flush);
            if (rc == Z_STREAM_ERROR) throw corelib::InvalidOperationException("gzip compressor failed");
            // avail_out is the unused part: with 1000 left of 4096, 3096 bytes are appended.
            out_.insert(out_.end(), buf, buf + (sizeof buf - z_.avail_out));
        } while (z_.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    }
    z_stream z_{};
    std::vector<uint8_t>& out_;
};

}  // namespace

std::string LogRec::recDir() {
    std::lock_guard lk(R().settingsLock);
    return R().recDir.empty() ? DefaultRecDir() : R().recDir;
}
// The directory is joined to file names as it is, so it must end with "/"; an empty string selects
// the default. A file already open stays in its old place.
void LogRec::SetRecDir(std::string dir) {
    std::lock_guard lk(R().settingsLock);
    R().recDir = std::move(dir);
}
int LogRec::keepDay() { return R().keepDay.load(); }
void LogRec::SetKeepDay(int days) { R().keepDay.store(days); }
int32_t LogRec::singleSize() { return R().singleSize.load(); }
void LogRec::SetSingleSize(int32_t value) { R().singleSize.store(value < MIN_SINGLE_SIZE ? MIN_SINGLE_SIZE : value); }

void LogRec::SetCreationTimeSource(CreationTimeSource source) {
    std::lock_guard lk(R().settingsLock);
    R().creationTime = std::move(source);
}

bool LogRec::IsAttached() { return R().attached.load(); }

std::string LogRec::CurrentFile() {
    std::lock_guard lk(R().fileLock);
    return R().fd >= 0 ? R().path : std::string();
}

void LogRec::ResetForTest() {
    Detach();
    {
        std::lock_guard lk(R().fileLock);
        if (R().fd >= 0) ::close(R().fd);
        R().fd = -1;
        R().path.clear();
        R().length = 0;
    }
    {
        std::lock_guard lk(R().settingsLock);
        R().recDir.clear();
        R().creationTime = nullptr;
    }
    R().keepDay.store(DEFAULT_KEEP_DAY);
    R().singleSize.store(DEFAULT_SINGLE_SIZE);
}

// Opens the day's file and stores it in the state. The caller must hold fileLock and have no file
// open, because fd is overwritten. With "base.log" and "base-001.log" present, the search stops at
// 2: "base-001.log" is continued if it is below the size limit and create is false, otherwise
// "base-002.log" is created. The local date is read only here, so an open file keeps its name past
// midnight.
void LogRec::GenFileStream(bool create) {
    RecState& s = R();
    const std::string base = recDir() + corelib::FormatLocalNow("yyyyMMdd");
    std::string chosen;
    bool append = false;
    if (!PathExists(SequenceName(base, 0))) {
        chosen = SequenceName(base, 0);
    } else {
        int missing = 1;
        while (PathExists(SequenceName(base, missing))) ++missing;
        const std::string last = SequenceName(base, missing - 1);
        struct stat st {};
        if (!create && ::stat(last.c_str(), &st) == 0 && st.st_size < singleSize()) {
            chosen = last;
            append = true;
        } else {
            chosen = SequenceName(base, missing);
        }
    }
    // O_EXCL makes the open fail if another process created the same name after the search.
    const int flags = O_RDWR | O_APPEND | O_CLOEXEC | (append ? 0 : (O_CREAT | O_EXCL));
    const int fd = ::open(chosen.c_str(), flags, 0644);
    if (fd < 0) ThrowIo("Cannot open the log file", chosen);
    // A continued file starts with its present size, so earlier bytes count towards the limit.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    s.fd = fd;
    s.length = end < 0 ? 0 : end;
    s.path = chosen;
}

void LogRec::Start() {
    // Subscribing comes first, so each failure below must detach again before it throws.
    Attach();
    RecState& s = R();
    const std::string dir = recDir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        Detach();
        throw corelib::IOException("Cannot create the log directory '" + dir + "': " + ec.message());
    }
    std::lock_guard lk(s.fileLock);
    // A second Start keeps the file that is already open.
    if (s.fd >= 0) return;
    try {
        GenFileStream(false);
    } catch (...) {
        Detach();
        throw;
    }
}

void LogRec::Stop() {
    Detach();
    RecState& s = R();
    int fd;
    std::string path;
    {
        // The state is cleared under the lock before the descriptor is closed. Records still
        // queued in the pool then find no file and are dropped, rather than written to a closed or
        // reused descriptor.
        std::lock_guard lk(s.fileLock);
        if (s.fd < 0) return;
        fd = s.fd;
        path = s.path;
        s.fd = -1;
        s.path.clear();
        s.length = 0;
    }
    if (::close(fd) != 0) ThrowIo("Cannot close the log file", path);
}

std::vector<uint8_t> LogRec::Format(const std::string& condition, const std::string& stackTrace, int type) {
    const std::string time = corelib::FormatLocalNow("yyyy-MM-dd HH:mm:ss");
    const char* tag = (type >= 0 && type < 5) ? kTag[type] : "I";
    std::vector<uint8_t> out;
    // The 11 is two gaps of four spaces, one line feed after the condition and the two closing
    // characters.
    out.reserve(std::strlen(tag) + time.size() + condition.size() + stackTrace.size() + 11);
    auto put = [&out](std::string_view t) { out.insert(out.end(), t.begin(), t.end()); };
    put(tag);
    put("    ");
    put(time);
    put("    ");
    put(condition);
    put("\n");
    put(stackTrace);
    put("\n\r");
    return out;
}

void LogRec::OnTorvexLog(const std::string& condition, const std::string& stackTrace, int type) {
    // Stops a loop in which reporting a failed write would itself cause another write on this
    // thread.
    if (tReporting) return;
    if (type >= 0 && type < 5 && kFilter[type]) return;
    try {
        // Shared, so the pool task and the direct write below can use the same bytes after the
        // caller's strings are gone.
        auto record = std::make_shared<const std::vector<uint8_t>>(Format(condition, stackTrace, type));
        if (ThreadManager::onMainThread()) {
            // The main thread never does file work; when the pool takes nothing (shutting
            // down) the record is written here rather than lost.
            if (ThreadManager::Run([record](const corelib::Value&) { WriteReported(*record); }, corelib::Value()))
                return;
        }
        // Reached on other threads, which do their own file work, and on the main thread when the
        // pool refused the task.
        WriteReported(*record);
    } catch (...) {
        tReporting = true;
        corelog::Report("LogRec", std::current_exception());
        tReporting = false;
    }
}

void LogRec::Write(const std::vector<uint8_t>& record) {
    RecState& s = R();
    bool rotated = false;
    {
        // Held for the whole record and any rotation, so records from different threads do not
        // mix.
        std::lock_guard lk(s.fileLock);
        if (s.fd < 0) return;
        std::size_t done = 0;
        // write may accept only part of the record, so the rest is offered again.
        while (done < record.size()) {
            const ssize_t n = ::write(s.fd, record.data() + done, record.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                ThrowIo("Cannot write the log file", s.path);
            }
            done += static_cast<std::size_t>(n);
        }
        s.length += static_cast<int64_t>(done);
        // Checked after writing, so a record is never split: with a limit of 5000, a file at 4990
        // that takes 50 bytes ends at 5040 and is then replaced.
        if (s.length >= singleSize()) {
            const int oldFd = s.fd;
            const std::string oldPath = s.path;
            s.fd = -1;
            const bool closed = ::close(oldFd) == 0;
            // Saved because GenFileStream overwrites errno. The close error is raised only once
            // the new file is open, so recording can go on.
            const int closeErr = errno;
            try {
                GenFileStream(true);
            } catch (...) {
                s.path.clear();
                s.length = 0;
                // With no file to write to, the recorder unsubscribes; a new Start is needed to
                // resume.
                Detach();
                throw;
            }
            rotated = true;
            if (!closed) {
                errno = closeErr;
                ThrowIo("Cannot close the log file", oldPath);
            }
        }
    }
    // Old files are deleted after fileLock is released, so other writers do not wait for it.
    if (rotated) {
        try {
            Clear(keepDay());
        } catch (...) {
            // recDir vanished: nothing to delete.
        }
    }
}

void LogRec::Clear(int expDay) {
    for (const auto& path : ListLogs()) {
        try {
            // The limit is inclusive: with expDay 3, an age of 3.0 days is deleted and 2.9 is
            // kept. A file whose age cannot be read is skipped.
            if (AgeDays(path) >= expDay) ::unlink(path.c_str());
        } catch (...) {
        }
    }
}

bool LogRec::Exists(int day) {
    for (const auto& path : ListLogs()) {
        try {
            // Days are spans of 24 hours counted back from now, not calendar dates: an age of 1.9
            // matches day 1.
            if (static_cast<int64_t>(std::trunc(AgeDays(path))) == day) return true;
        } catch (const std::exception& e) {
            corelog::Exception(e);
        }
    }
    return false;
}

// Picks files by the same whole-day age as Exists, then joins their contents in listing order.
// Gives null when no file matches or all matches are empty.
std::optional<std::vector<uint8_t>> LogRec::GetStream(int day, bool compress) {
    std::vector<std::string> kept;
    int64_t total = 0;
    for (const auto& path : ListLogs()) {
        try {
            if (static_cast<int64_t>(std::trunc(AgeDays(path))) != day) continue;
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0) ThrowIo("Cannot inspect", path);
            kept.push_back(path);
            total += st.st_size;
        } catch (const std::exception& e) {
            corelog::Exception(e);
        }
    }
    if (kept.empty() || total == 0) return std::nullopt;
    std::vector<uint8_t> out;
    // Only a first guess at the size; the vector grows if the output turns out larger.
    out.reserve(static_cast<std::size_t>(compress ? total / 2 : total));
    if (compress) {
        Gzip gz(out);
        CopyDay(kept, [&gz](const uint8_t* d, std::size_t n) { gz.Put(d, n); });
        gz.Finish();
    } else {
        CopyDay(kept, [&out](const uint8_t* d, std::size_t n) { out.insert(out.end(), d, d + n); });
    }
    return out;
}

}  // namespace vask
