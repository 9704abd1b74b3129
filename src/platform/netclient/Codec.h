#pragma once
// The typed-value codec. Big-endian; texts, buffers and element counts have 32-bit lengths.
// Decoding is bounded by DecodeLimits and refuses truncated, over-long or unknown input with
// corelib::InvalidDataException; it never reads past the end and never allocates more than
// the input can hold.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/netclient/TypedValue.h"

namespace netclient {

struct DecodeLimits {
    uint32_t maxDepth = 32;               // nested ARRAY/OBJECT levels below the top value
    uint32_t maxElements = 1u << 20;      // values, array elements and entries in all, together
    uint32_t maxTotalBytes = 16u << 20;   // encoded bytes of the whole input
};

// Appends the encoding of `v`. A value whose content is none is written as NULL. Containers
// deeper than `maxDepth` (a container that holds itself) throw corelib::InvalidOperationException.
void EncodeValue(const TypedValue& v, std::vector<uint8_t>& out, uint32_t maxDepth = DecodeLimits{}.maxDepth);
std::vector<uint8_t> EncodeObject(const TypedObject& obj, uint32_t maxDepth = DecodeLimits{}.maxDepth);

// One value filling all of `bytes` exactly.
TypedValue DecodeValue(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});
// An OBJECT value filling all of `bytes` exactly.
std::shared_ptr<TypedObject> DecodeObject(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});

}  // namespace netclient
