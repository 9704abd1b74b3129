// The server component's reading of a reply's "dat" over typed objects whose "dat" and "p"
// come from the input: byte 0 picks "p" (absent, or a value), byte 1 the kind of "dat", the
// rest is its content.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/Server.h"
#include "platform/corelib/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    netclient::TypedObject obj;
    if (data[0] != 0xff) obj.PutInt("p", static_cast<int8_t>(data[0]) % 5);
    const std::vector<uint8_t> rest(data + 2, data + size);
    switch (data[1] % 5) {
        case 0: obj.PutByteArray("dat", rest); break;
        case 1: obj.PutUtfString("dat", std::string(rest.begin(), rest.end())); break;
        case 2: obj.PutBool("dat", !rest.empty() && rest[0] & 1); break;
        case 3: obj.PutDouble("dat", static_cast<double>(size) / 3.0); break;
        default: obj.PutNull("dat"); break;
    }
    try {
        const auto text = vask::Server::ZqvObjectGetData(obj);
        if (text && text->size() > vask::Server::MAX_PAYLOAD_TEXT * 3) std::abort();
    } catch (const corelib::InvalidDataException&) {
    }
    return 0;
}
