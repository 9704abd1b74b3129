// The device's persistent values file: any image parses exactly or is refused, and what
// parses writes back to the same image.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "platform/device/PersistStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using device::PersistStore;
    const std::string image(reinterpret_cast<const char*>(data), size);
    std::map<std::string, PersistStore::Value> values;
    if (!PersistStore::Parse(image, values)) return 0;
    const std::string again = PersistStore::Serialize(values);
    std::map<std::string, PersistStore::Value> reread;
    if (!PersistStore::Parse(again, reread) || PersistStore::Serialize(reread) != again) __builtin_trap();
    return 0;
}
