/*
 * Builds and hashes delegate identities from a target address and the raw bytes of a member.
 */
#include "platform/corelib/Delegate.h"

#include <cstring>
#include <functional>
#include <string_view>

namespace corelib {

DelegateKey::DelegateKey(const void* target, const void* memberBytes, size_t size) : target_(target) {
    if (size > kMaxMemberSize) throw ArgumentException("Delegate member key is too large.", "size");
    // Bytes past size stay zero, so the defaulted comparison of the whole array is reliable.
    if (size) std::memcpy(member_.data(), memberBytes, size);
    size_ = static_cast<uint8_t>(size);
}

size_t DelegateKey::Hash() const {
    size_t h = std::hash<const void*>()(target_);
    size_t m = std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(member_.data()), size_));
    // Mixing in shifted bits makes the result depend on which part is which, unlike a plain XOR.
    return h ^ (m + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
}

}  // namespace corelib
