#pragma once
// The device-side persistent key/value store: typed values kept in one file, rewritten whole
// through a temporary file and a rename, so a failed write never replaces a good file.
//
// File: the line "vask-device-persist 1", then one record per value:
//   <type> ' ' <name bytes> ' ' <value bytes> '\n' <name> <value> '\n'
// with type S (string), I (int32), L (int64) or F (float, 8 hex digits of its bits). Lengths are
// decimal; the line "end <record count>" closes the file. A file that does not read exactly is
// refused whole.

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace device {

class PersistStore {
public:
    using Value = std::variant<std::string, int32_t, int64_t, float>;

    // Reads `path` when it exists. A refused file is logged and leaves the store empty.
    explicit PersistStore(std::string path);

    const std::string& path() const noexcept { return path_; }
    // The stored value, or nothing.
    const Value* Find(const std::string& name) const;
    // Stores the value and rewrites the file; false (and the old value kept) when the write fails.
    bool Set(const std::string& name, Value v);

    // Parses a file image; false for an image that is not exactly a store.
    static bool Parse(const std::string& image, std::map<std::string, Value>& out);
    static std::string Serialize(const std::map<std::string, Value>& values);

private:
    bool Write(const std::map<std::string, Value>& values) const;

    std::string path_;
    std::map<std::string, Value> values_;
};

}  // namespace device
