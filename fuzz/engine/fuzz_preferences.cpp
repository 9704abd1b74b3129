// The preference file as the store loads it at first use. The input is tried as the whole
// file, then framed as the body of a file with a valid header and checksum, so the entry
// reader sees arbitrary payloads. A refused file leaves an empty store that still works.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "platform/engine/Application.h"
#include "platform/engine/Crc32.h"
#include "platform/engine/Log.h"
#include "platform/engine/PreferenceStore.h"

namespace {

void Put(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

void LoadFrom(const std::string& bytes) {
    using torvex::PreferenceStore;
    std::ofstream(PreferenceStore::FilePath(), std::ios::binary | std::ios::trunc) << bytes;
    PreferenceStore::Unload();
    (void)PreferenceStore::HasKey("k");
    PreferenceStore::SetInt("k", 1);
    if (PreferenceStore::GetInt("k") != 1) __builtin_trap();
    PreferenceStore::Unload();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Memory-backed when the machine has it: the store is read and written on every input.
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    const auto dir = base / "vask_fuzz_preferences";
    std::filesystem::create_directories(dir);
    torvex::Application::SetPersistentDataPath(dir.string());
    torvex::EngineLog::SetEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    LoadFrom(input);
    if (size >= 4) {
        // The first four bytes are the entry count; the rest is the payload.
        std::string file("TVPF\x01\x00\x00\x00", 8);
        file.append(input, 0, 4);
        Put(file, static_cast<std::uint32_t>(size - 4), 4);
        file.append(input, 4, std::string::npos);
        Put(file, torvex::Crc32(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(file.data()), file.size())), 4);
        LoadFrom(file);
    }
    torvex::EngineLog::DrainToMainThread();
    return 0;
}
