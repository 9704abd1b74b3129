#pragma once
// List helpers: de-duplication, counting by predicate, and a typed list file.
//
// List file: "VLST", format version 1, the element type code, the element count (32-bit
// little-endian), then the elements: fixed-width little-endian numbers, or texts as a 32-bit
// byte length and UTF-8 bytes. Reading checks the type code, every length against the bytes
// left, and that nothing follows the last element.

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/corelib/Exceptions.h"
#include "util/ArrayExtend.h"

namespace vask::util {

namespace detail {

// Type codes of the list file.
template <typename T>
constexpr std::uint8_t ListTypeCode() {
    if constexpr (std::is_same_v<T, bool>) return 1;
    else if constexpr (std::is_same_v<T, std::int8_t>) return 2;
    else if constexpr (std::is_same_v<T, std::uint8_t>) return 3;
    else if constexpr (std::is_same_v<T, std::int16_t>) return 4;
    else if constexpr (std::is_same_v<T, std::uint16_t>) return 5;
    else if constexpr (std::is_same_v<T, std::int32_t>) return 6;
    else if constexpr (std::is_same_v<T, std::uint32_t>) return 7;
    else if constexpr (std::is_same_v<T, std::int64_t>) return 8;
    else if constexpr (std::is_same_v<T, std::uint64_t>) return 9;
    else if constexpr (std::is_same_v<T, float>) return 10;
    else if constexpr (std::is_same_v<T, double>) return 11;
    else if constexpr (std::is_same_v<T, std::string>) return 12;
    else if constexpr (std::is_same_v<T, char16_t>) return 13;
    else return 0;
}

template <typename T>
concept ListFileElement = ListTypeCode<T>() != 0;

void AppendLE(std::string& out, std::uint64_t v, std::size_t width);
std::uint64_t ReadLE(const unsigned char* p, std::size_t width);

// Writes header and payload to `path` through a temporary file beside it; throws on failure.
void WriteListFile(const std::string& path, std::uint8_t typeCode, std::uint32_t count, const std::string& payload);
// The payload of a list file of `typeCode`, with its element count; throws on failure.
std::string ReadListFile(const std::string& path, std::uint8_t typeCode, std::uint32_t& count);
[[noreturn]] void ThrowCorruptList(const char* what);
// A failure of SerializeToFile or DeSerializeToList, as a plain log message.
void LogListFailure(const std::exception& e);

template <typename T>
void EncodeElement(std::string& out, const T& v) {
    if constexpr (std::is_same_v<T, std::string>) {
        AppendLE(out, static_cast<std::uint32_t>(v.size()), 4);
        out += v;
    } else if constexpr (std::is_same_v<T, bool>) {
        out.push_back(v ? 1 : 0);
    } else if constexpr (std::is_floating_point_v<T>) {
        using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
        AppendLE(out, std::bit_cast<Bits>(v), sizeof(T));
    } else {
        AppendLE(out, static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(v)), sizeof(T));
    }
}

template <typename T>
T DecodeElement(std::string_view data, std::size_t& pos) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    const auto need = [&](std::size_t n) {
        if (data.size() - pos < n) ThrowCorruptList("element past the end");
    };
    if constexpr (std::is_same_v<T, std::string>) {
        need(4);
        const auto len = static_cast<std::size_t>(ReadLE(p + pos, 4));
        pos += 4;
        need(len);
        std::string s(data.substr(pos, len));
        pos += len;
        return s;
    } else if constexpr (std::is_same_v<T, bool>) {
        need(1);
        const unsigned char b = p[pos++];
        if (b > 1) ThrowCorruptList("bad boolean");
        return b == 1;
    } else {
        need(sizeof(T));
        const std::uint64_t raw = ReadLE(p + pos, sizeof(T));
        pos += sizeof(T);
        if constexpr (std::is_floating_point_v<T>) {
            using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
            return std::bit_cast<T>(static_cast<Bits>(raw));
        } else {
            return static_cast<T>(static_cast<std::make_unsigned_t<T>>(raw));
        }
    }
}

}  // namespace detail

class ListExtend {
public:
    // Keeps the first occurrence of each present element, in order; nothing for an absent list.
    template <typename T>
    static void TrimSame(std::vector<T>& list) {
        detail::TrimSameInPlace(list);
    }
    template <typename T>
    static void TrimSame(std::vector<T>* list) {
        if (list) detail::TrimSameInPlace(*list);
    }
    template <typename T>
    static void TrimSame(std::optional<std::vector<T>>& list) {
        if (list) detail::TrimSameInPlace(*list);
    }

    // How many elements `match` accepts; 0 for an absent list.
    template <detail::ArrayLike L, typename F>
    static std::int32_t Count(const L& list, F&& match) {
        const auto* l = detail::ArrayPtr(list);
        if (!l) return 0;
        std::int32_t n = 0;
        for (const auto& e : *l) {
            if (match(e)) ++n;
        }
        return n;
    }

    // Writes the list to `path` (replacing the file). A failure is logged and the call returns.
    template <detail::ListFileElement T>
    static void SerializeToFile(const std::vector<T>& list, const std::string& path) {
        try {
            if (list.size() > 0xFFFFFFFFu) throw corelib::ArgumentException("The list is too long for a list file.");
            std::string payload;
            for (const T& e : list) detail::EncodeElement(payload, e);
            detail::WriteListFile(path, detail::ListTypeCode<T>(), static_cast<std::uint32_t>(list.size()), payload);
        } catch (const std::exception& e) {
            detail::LogListFailure(e);
        }
    }

    // The list stored at `path`, or none (logged) when the file is missing, unreadable, of
    // another element type or corrupt.
    template <detail::ListFileElement T>
    static std::optional<std::vector<T>> DeSerializeToList(const std::string& path) {
        try {
            std::uint32_t count = 0;
            const std::string payload = detail::ReadListFile(path, detail::ListTypeCode<T>(), count);
            // Each element takes at least one byte, so the count is bounded by the file.
            if (count > payload.size()) detail::ThrowCorruptList("count beyond the data");
            std::vector<T> out;
            out.reserve(count);
            std::size_t pos = 0;
            for (std::uint32_t i = 0; i < count; ++i) out.push_back(detail::DecodeElement<T>(payload, pos));
            if (pos != payload.size()) detail::ThrowCorruptList("bytes after the last element");
            return out;
        } catch (const std::exception& e) {
            detail::LogListFailure(e);
            return std::nullopt;
        }
    }
};

}  // namespace vask::util
