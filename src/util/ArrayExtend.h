#pragma once
// Null-tolerant array helpers. An array argument may be a std::vector, a pointer to one
// (nullptr = absent), a std::optional of one or a std::shared_ptr to one. Helpers that replace
// the caller's array ("ref" arrays) take a std::optional<std::vector<T>> (or a vector that is
// always present).

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "util/ObjectExtend.h"
#include "util/SystemExtend.h"

namespace vask::util {

namespace detail {
template <typename T>
const std::vector<T>* ArrayPtr(const std::vector<T>& a) { return &a; }
template <typename T>
const std::vector<T>* ArrayPtr(const std::vector<T>* a) { return a; }
template <typename T>
const std::vector<T>* ArrayPtr(std::vector<T>* a) { return a; }
template <typename T>
const std::vector<T>* ArrayPtr(const std::optional<std::vector<T>>& a) { return a ? &*a : nullptr; }
template <typename T>
const std::vector<T>* ArrayPtr(const std::shared_ptr<std::vector<T>>& a) { return a.get(); }
template <typename T>
const std::vector<T>* ArrayPtr(const std::shared_ptr<const std::vector<T>>& a) { return a.get(); }

template <typename A>
concept ArrayLike = requires(const A& a) { ArrayPtr(a); };
template <typename A>
using ElementOf = typename std::remove_cvref_t<decltype(*ArrayPtr(std::declval<const A&>()))>::value_type;

// An element that is absent: a null pointer or handle, an empty optional.
template <typename T>
bool IsAbsent(const T& v) {
    if constexpr (Nullable<T>) return !static_cast<bool>(v);
    else return false;
}

// Compacts `v` in place to the first occurrence of each present element; true when something
// went.
template <typename T>
bool TrimSameInPlace(std::vector<T>& v) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (IsAbsent(v[i])) continue;
        bool seen = false;
        for (std::size_t j = 0; j < kept && !seen; ++j) seen = ObjectEquals(v[j], v[i]);
        if (seen) continue;
        if (kept != i) v[kept] = std::move(v[i]);
        ++kept;
    }
    if (kept == v.size()) return false;
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(kept), v.end());
    return true;
}
}  // namespace detail

class ArrayExtend {
public:
    // The length; 0 for an absent array.
    template <detail::ArrayLike A>
    static std::int32_t GetLength(const A& array) {
        const auto* a = detail::ArrayPtr(array);
        return a ? static_cast<std::int32_t>(a->size()) : 0;
    }

    // Array present and 0 <= index < length.
    template <detail::ArrayLike A>
    static bool IndexAvailable(const A& array, std::int32_t index) {
        return index >= 0 && index < GetLength(array);
    }

    // Some element object-equal to `element` (the array's element on the left).
    template <detail::ArrayLike A>
    static bool Contains(const A& array, const detail::ElementOf<A>& element) {
        const auto* a = detail::ArrayPtr(array);
        if (!a) return false;
        return std::any_of(a->begin(), a->end(), [&](const auto& e) { return ObjectEquals(e, element); });
    }

    // Both the same array or both absent; otherwise equal lengths and object-equal elements.
    template <detail::ArrayLike A, detail::ArrayLike B>
    static bool MatchElement(const A& arr, const B& to) {
        const auto* a = detail::ArrayPtr(arr);
        const auto* b = detail::ArrayPtr(to);
        if (a == b) return true;
        if (!a || !b || a->size() != b->size()) return false;
        for (std::size_t i = 0; i < a->size(); ++i) {
            if (!ObjectEquals((*a)[i], (*b)[i])) return false;
        }
        return true;
    }

    // The element, or `def` when the array is absent or the index outside it.
    template <detail::ArrayLike A>
    static std::int32_t GetValDef(const A& array, std::int32_t index, std::int32_t def = 0) {
        const auto* a = detail::ArrayPtr(array);
        return IndexAvailable(array, index) ? static_cast<std::int32_t>((*a)[static_cast<std::size_t>(index)]) : def;
    }

    // Each text parsed with SystemExtend::ParseToInt; absent for an absent array.
    template <detail::ArrayLike A>
    static std::optional<std::vector<std::int32_t>> CastToInt(const A& array, std::int32_t def = 0) {
        const auto* a = detail::ArrayPtr(array);
        if (!a) return std::nullopt;
        std::vector<std::int32_t> out;
        out.reserve(a->size());
        for (const auto& s : *a) out.push_back(SystemExtend::ParseToInt(s, def));
        return out;
    }

    // Each element converted with SystemExtend::Cast<T> (T's empty value, or `def`, where that
    // fails); absent for an absent array.
    template <typename T, detail::ArrayLike A>
    static std::optional<std::vector<T>> Cast(const A& array, T def = T{}) {
        const auto* a = detail::ArrayPtr(array);
        if (!a) return std::nullopt;
        std::vector<T> out;
        out.reserve(a->size());
        for (const auto& e : *a) out.push_back(SystemExtend::Cast<T>(corelib::Value(e), def));
        return out;
    }

    // Calls `action` on every element in index order; nothing for an absent array.
    template <detail::ArrayLike A, typename F>
    static void ForEach(const A& array, F&& action) {
        const auto* a = detail::ArrayPtr(array);
        if (!a) return;
        for (const auto& e : *a) action(e);
    }

    // Rotates in place: the element at i moves to (i + offset) mod length (mathematical modulo).
    template <typename T>
    static void OffsetIndex(std::span<T> array, std::int32_t offset) {
        const auto n = static_cast<std::int64_t>(array.size());
        if (n < 2) return;
        const std::int64_t shift = ((static_cast<std::int64_t>(offset) % n) + n) % n;
        if (shift == 0) return;
        std::rotate(array.begin(), array.begin() + static_cast<std::ptrdiff_t>(n - shift), array.end());
    }
    template <typename T>
    static void OffsetIndex(std::vector<T>& array, std::int32_t offset) {
        OffsetIndex(std::span<T>(array), offset);
    }
    template <typename T>
    static void OffsetIndex(std::optional<std::vector<T>>& array, std::int32_t offset) {
        if (array) OffsetIndex(std::span<T>(*array), offset);
    }

    // Removes up to `count` elements from `index` on; nothing for count < 1, index < 0, an absent
    // array or index >= length.
    template <typename T>
    static void RemoveAt(std::vector<T>& array, std::int32_t index, std::int32_t count) {
        if (count < 1 || index < 0 || static_cast<std::size_t>(index) >= array.size()) return;
        const std::size_t from = static_cast<std::size_t>(index);
        const std::size_t n = std::min(static_cast<std::size_t>(count), array.size() - from);
        array.erase(array.begin() + static_cast<std::ptrdiff_t>(from),
                    array.begin() + static_cast<std::ptrdiff_t>(from + n));
    }
    template <typename T>
    static void RemoveAt(std::optional<std::vector<T>>& array, std::int32_t index, std::int32_t count) {
        if (array) RemoveAt(*array, index, count);
    }

    // A negative size makes the array absent; an absent array becomes `newSize` empty elements;
    // another length is resized keeping the leading elements.
    template <typename T>
    static void ResizeEvenNull(std::optional<std::vector<T>>& arr, std::int32_t newSize) {
        if (newSize < 0) {
            arr.reset();
            return;
        }
        if (!arr) arr.emplace();
        if (arr->size() != static_cast<std::size_t>(newSize)) arr->resize(static_cast<std::size_t>(newSize));
    }

    // Keeps the first occurrence of each present element, in order; the array is only changed
    // when something was dropped.
    template <typename T>
    static void TrimSame(std::vector<T>& arr) {
        detail::TrimSameInPlace(arr);
    }
    template <typename T>
    static void TrimSame(std::optional<std::vector<T>>& arr) {
        if (arr) detail::TrimSameInPlace(*arr);
    }
};

}  // namespace vask::util
