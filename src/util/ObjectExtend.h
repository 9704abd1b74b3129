#pragma once
// Presence, equality and hashing of objects as the helpers and weak collections see them.
//
// An object is present when it is not null and, for class-library objects (engine objects
// included), still reports itself alive. Equality is identity, or the object's own
// `Equals(const T&)` when its class has one; hashing is the object's own `GetHashCode()` when
// it has one, else the address.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

#include "platform/corelib/Object.h"

namespace vask::util {

namespace detail {
template <typename T>
concept HasIsAlive = requires(const T& t) {
    { t.IsAlive() } -> std::convertible_to<bool>;
};
template <typename T>
concept HasOwnEquals = requires(const T& a, const T& b) {
    { a.Equals(b) } -> std::convertible_to<bool>;
};
template <typename T>
concept HasOwnHash = requires(const T& t) {
    { t.GetHashCode() } -> std::convertible_to<std::int32_t>;
};
// Pointer-like values that can be absent (smart pointers, raw pointers, optionals, handles).
template <typename T>
concept Nullable = !std::is_arithmetic_v<T> && !std::is_enum_v<T> && requires(const T& t) {
    static_cast<bool>(t);
};
template <typename T>
concept Dereferenceable = requires(const T& t) { *t; };
}  // namespace detail

class ObjectExtend {
public:
    // False for null and for an object that no longer counts (a destroyed engine object).
    template <typename T>
    static bool NotNull(const T* obj) noexcept {
        if (obj == nullptr) return false;
        if constexpr (detail::HasIsAlive<T>) {
            return obj->IsAlive();
        } else if constexpr (std::is_polymorphic_v<T>) {
            auto* o = dynamic_cast<const corelib::Object*>(obj);
            return o == nullptr || o->IsAlive();
        } else {
            return true;
        }
    }
    template <typename T>
    static bool NotNull(const std::shared_ptr<T>& obj) noexcept {
        return NotNull(obj.get());
    }
};

// Object equality of two values: the same reference, both absent, or both present and the
// first one's own equality accepts the second. Floating values: NaN equals NaN.
template <typename T>
bool ObjectEquals(const T& a, const T& b) {
    if constexpr (std::is_floating_point_v<T>) {
        return a == b || (std::isnan(a) && std::isnan(b));
    } else if constexpr (std::is_pointer_v<T>) {
        using U = std::remove_cv_t<std::remove_pointer_t<T>>;
        if (a == b) return true;
        if (a == nullptr || b == nullptr) return false;
        if constexpr (detail::HasOwnEquals<U>) return a->Equals(*b);
        else return false;
    } else if constexpr (requires { a.get(); }) {  // smart pointers
        return ObjectEquals(a.get(), b.get());
    } else if constexpr (requires { a.has_value(); *a; }) {  // optionals
        if (!a.has_value() || !b.has_value()) return a.has_value() == b.has_value();
        return ObjectEquals(*a, *b);
    } else if constexpr (detail::HasOwnEquals<T>) {
        return a.Equals(b);
    } else {
        return a == b;
    }
}

// The object's own hash code, or the address for classes without one.
template <typename T>
std::int32_t ObjectHash(const T& obj) {
    if constexpr (detail::HasOwnHash<T>) {
        return static_cast<std::int32_t>(obj.GetHashCode());
    } else {
        const auto p = reinterpret_cast<std::uintptr_t>(&obj);
        const auto h = static_cast<std::uint64_t>(p) ^ (static_cast<std::uint64_t>(p) >> 32);
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(h));
    }
}

}  // namespace vask::util
