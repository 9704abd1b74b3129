// The typed list file: any file reads as a list of its element type or is refused, and a
// list that reads writes back to the same bytes.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "util/ListExtend.h"

namespace {

std::string Dir() {
    static const std::string d = [] {
        // Memory-backed when the machine has it: every input is written and read back.
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        const auto p = base / ("vask_fuzz_listfile_" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p.string();
    }();
    return d;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

template <typename T>
void Check(const std::string& input, const std::string& path) {
    using vask::util::ListExtend;
    const auto list = ListExtend::DeSerializeToList<T>(path);
    if (!list) return;
    const std::string back = Dir() + "/back";
    ListExtend::SerializeToFile(*list, back);
    if (Slurp(back) != input) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string path = Dir() + "/list";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << input;
    // The type code byte names the element type that can read the file.
    switch (size > 5 ? data[5] : 0) {
        case 1: Check<bool>(input, path); break;
        case 2: Check<std::int8_t>(input, path); break;
        case 3: Check<std::uint8_t>(input, path); break;
        case 4: Check<std::int16_t>(input, path); break;
        case 5: Check<std::uint16_t>(input, path); break;
        case 6: Check<std::int32_t>(input, path); break;
        case 7: Check<std::uint32_t>(input, path); break;
        case 8: Check<std::int64_t>(input, path); break;
        case 9: Check<std::uint64_t>(input, path); break;
        case 10: Check<float>(input, path); break;
        case 11: Check<double>(input, path); break;
        case 13: Check<char16_t>(input, path); break;
        default: Check<std::string>(input, path); break;
    }
    return 0;
}
