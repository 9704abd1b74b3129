#pragma once
// Records the engine log's errors, assertions, warnings and exceptions into daily files under
// recDir ("yyyyMMdd.log", then "yyyyMMdd-001.log", ... once a file reaches singleSize), deletes
// old files after each size rotation, and hands a day's files back as one (optionally gzip)
// buffer.
//
// Record: TAG, four blanks, "yyyy-MM-dd HH:mm:ss", four blanks, message, LF, stack trace, LF CR.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vask {

class LogRec {
public:
    // 32 MiB by default; never below 1 MiB.
    static constexpr int32_t DEFAULT_SINGLE_SIZE = 33'554'432;
    static constexpr int32_t MIN_SINGLE_SIZE = 1'048'576;
    static constexpr int32_t DEFAULT_KEEP_DAY = 7;

    // Attaches to the engine log (exactly once) and opens the day's file. Creates recDir when
    // missing. A failure to open leaves the recorder detached and is raised.
    static void Start();
    // Detaches and closes the file; nothing happens when no file is open.
    static void Stop();
    // Deletes the ".log" files of recDir aged expDay days or more (fractions count). Files that
    // cannot be handled are skipped. Raises DirectoryNotFoundException without recDir.
    static void Clear(int expDay);
    // True when some ".log" file of recDir is `day` whole days old.
    static bool Exists(int day);
    // The ".log" files aged `day` whole days, one after another (gzip when compress); none when
    // there are none or they are all empty.
    static std::optional<std::vector<uint8_t>> GetStream(int day, bool compress);

    // Settings. recDir must end in a slash; the default is the persistent data path + "/tlog/".
    static std::string recDir();
    static void SetRecDir(std::string dir);
    static int keepDay();
    static void SetKeepDay(int days);
    static int32_t singleSize();
    // Stores the larger of value and 1 MiB.
    static void SetSingleSize(int32_t value);

    // The engine-log handler: formats one record and writes it (through the thread pool when
    // called on the main thread). Plain messages (type 3) are not recorded. Never throws.
    static void OnTorvexLog(const std::string& condition, const std::string& stackTrace, int type);
    // Writes one encoded record and rotates when the file reached singleSize. Raises a write
    // failure or a failed rotation (after which recording has stopped).
    static void Write(const std::vector<uint8_t>& record);

    // One encoded record, as written.
    static std::vector<uint8_t> Format(const std::string& condition, const std::string& stackTrace, int type);
    // Path of the file being written; empty when none.
    static std::string CurrentFile();
    // True while the handler is attached to the engine log.
    static bool IsAttached();

    // Where a file's creation time (Unix milliseconds) comes from; the default reads the file
    // system (birth time, else modification time). nullptr restores the default.
    using CreationTimeSource = std::function<int64_t(const std::string& path)>;
    static void SetCreationTimeSource(CreationTimeSource source);
    // Test support: back to the defaults, detached, no file.
    static void ResetForTest();

private:
    static void GenFileStream(bool create);
};

}  // namespace vask
