#pragma once
// A dictionary whose keys are held weakly and whose values are held strongly. An entry whose
// key is reclaimed or destroyed stays counted until growth, iteration, a copy, the key and
// value snapshots or RemoveMissing() purges it.

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "util/WeakTable.h"

namespace vask::collections {

namespace detail {
inline constexpr char kDictModified[] = "WeakKeyDictionary was modified";
}

template <typename K, typename V>
class WeakKeyDictionary {
    using Table = detail::WeakTable<K, V, detail::kDictModified>;

public:
    using Key = std::shared_ptr<K>;
    using Pair = std::pair<Key, V>;

private:
    struct Projector {
        static Pair Make(Key target, const typename Table::Entry& e) { return Pair(std::move(target), e.value); }
    };

public:

    // `size` above 0 makes GetPrime(size) buckets; otherwise none until the first insertion.
    explicit WeakKeyDictionary(std::int32_t size = 0) {
        table_.InitBuckets(size > 0 ? util::HashHelpers::GetPrime(size) : 0);
    }
    WeakKeyDictionary(const WeakKeyDictionary&) = delete;
    WeakKeyDictionary& operator=(const WeakKeyDictionary&) = delete;

    // The key's value, or V's default for an absent, null or dead key; never throws.
    template <typename H>
    V Get(const H& key) const {
        const std::int32_t i = table_.FindEntry(detail::Strong(key));
        return i == Table::kNone ? V{} : table_.At(i).value;
    }
    template <typename H>
    V operator[](const H& key) const {
        return Get(key);
    }
    // Replaces the value of a present key or adds the key. A null or dead key throws
    // ArgumentNullException("key").
    template <typename H>
    void Set(const H& key, V value) {
        Insert(detail::Strong(key), std::move(value), false);
    }
    // Adds the key; ArgumentException("adding duplicate") when it is present.
    template <typename H>
    void Add(const H& key, V value) {
        Insert(detail::Strong(key), std::move(value), true);
    }
    void Add(const Pair& pair) { Insert(pair.first, pair.second, true); }

    template <typename H>
    bool ContainsKey(const H& key) const {
        return table_.FindEntry(detail::Strong(key)) != Table::kNone;
    }
    // The key is present and its value is object-equal to the pair's.
    bool Contains(const Pair& pair) const {
        const std::int32_t i = table_.FindEntry(pair.first);
        return i != Table::kNone && util::ObjectEquals(table_.At(i).value, pair.second);
    }
    template <typename H>
    bool TryGetValue(const H& key, V& value) const {
        const std::int32_t i = table_.FindEntry(detail::Strong(key));
        value = i == Table::kNone ? V{} : table_.At(i).value;
        return i != Table::kNone;
    }

    template <typename H>
    bool Remove(const H& key) {
        const auto k = detail::Strong(key);
        if (!Table::Live(k)) throw corelib::ArgumentNullException("key");
        return table_.RemoveFirst(k, [](const auto&) { return true; });
    }
    // Unlinks the first entry of the key whose value is object-equal to `val`.
    template <typename H>
    bool Remove(const H& key, const V& val) {
        const auto k = detail::Strong(key);
        if (!Table::Live(k)) throw corelib::ArgumentNullException("item.key");
        return table_.RemoveFirst(k, [&](const auto& e) { return util::ObjectEquals(e.value, val); });
    }
    bool Remove(const Pair& pair) { return Remove(pair.first, pair.second); }

    void RemoveMissing() { table_.RemoveMissing(); }
    void Clear() { table_.Clear(); }

    // Entries in the chains, dead ones not yet purged included.
    std::int32_t Count() const { return table_.Count(); }
    std::int32_t BucketCount() const { return table_.BucketCount(); }
    bool IsReadOnly() const { return false; }
    bool IsFixedSize() const { return false; }
    bool IsSynchronized() const { return false; }
    std::mutex& SyncRoot() { return table_.SyncRoot(); }

    // Snapshots of the live keys and their values, purging dead entries on the way.
    std::vector<Key> Keys() {
        std::vector<Key> out;
        Collect([&](const auto&, const Key& k) { out.push_back(k); });
        return out;
    }
    std::vector<V> Values() {
        std::vector<V> out;
        Collect([&](const auto& e, const Key&) { out.push_back(e.value); });
        return out;
    }
    // Writes the live pairs from `arrayIndex` on, purging dead entries; the room from
    // `arrayIndex` to the end must be at least Count().
    void CopyTo(std::span<Pair> array, std::int32_t arrayIndex) {
        table_.CheckCopyTarget(array.size(), arrayIndex);
        std::size_t at = static_cast<std::size_t>(arrayIndex);
        Collect([&](const auto& e, const Key& k) { array[at++] = Pair(k, e.value); });
    }

    // Lazy iterator over the live pairs; fails with InvalidOperationException
    // ("WeakKeyDictionary was modified") at the step after a change.
    using Enumerator = detail::WeakEnumerator<Table, Projector>;
    Enumerator GetEnumerator() { return Enumerator(&table_); }
    detail::WeakRangeIterator<Enumerator> begin() { return detail::WeakRangeIterator<Enumerator>(GetEnumerator()); }
    detail::WeakSentinel end() { return {}; }

private:
    void Insert(const Key& key, V value, bool add) {
        if (!Table::Live(key)) throw corelib::ArgumentNullException("key");
        if (add && table_.FindEntry(key) != Table::kNone) throw corelib::ArgumentException("adding duplicate");
        table_.Insert(key, std::move(value), true);
    }
    // Visits each live entry with its key and unlinks each dead one.
    template <typename F>
    void Collect(F&& f) {
        table_.Walk([&](const auto& e, const Key& target) {
            if (!Table::Live(target)) return true;
            f(e, target);
            return false;
        });
    }

    Table table_;
};

}  // namespace vask::collections
