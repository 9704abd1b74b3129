// The typed-object decoder over hostile bytes: it decodes or refuses cleanly within its
// limits, and the encoding is canonical, so whatever decodes encodes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/corelib/Exceptions.h"
#include "platform/netclient/Codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    netclient::DecodeLimits limits;
    limits.maxDepth = 16;
    limits.maxElements = 4096;
    limits.maxTotalBytes = 1u << 16;
    std::shared_ptr<netclient::TypedObject> obj;
    try {
        obj = netclient::DecodeObject({data, size}, limits);
    } catch (const corelib::InvalidDataException&) {
        return 0;
    }
    if (!obj) std::abort();
    const auto again = netclient::EncodeObject(*obj, limits.maxDepth);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
    (void)obj->Dump();
    return 0;
}
