#pragma once
// A hash set that holds its members weakly: membership never keeps an object alive. A member
// that is reclaimed or destroyed stays counted until growth, iteration, a copy or
// RemoveMissing() purges it.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "util/WeakTable.h"

namespace vask::collections {

namespace detail {
inline constexpr char kSetModified[] = "WeakHashSet was modified";
}

template <typename T>
class WeakHashSet {
    using Table = detail::WeakTable<T, detail::NoValue, detail::kSetModified>;
    struct Projector {
        static std::shared_ptr<T> Make(std::shared_ptr<T> target, const typename Table::Entry&) { return target; }
    };

public:
    using Member = std::shared_ptr<T>;

    WeakHashSet() { table_.InitBuckets(util::HashHelpers::GetPrime(0)); }
    WeakHashSet(const WeakHashSet&) = delete;
    WeakHashSet& operator=(const WeakHashSet&) = delete;

    // True when added; false when an equal member is present. A null or dead item throws
    // ArgumentNullException("item").
    template <typename H>
    bool Add(const H& item) {
        return AddIfNotPresent(detail::Strong(item), true);
    }
    // A live member equal to the item; false for a null or dead item.
    template <typename H>
    bool Contains(const H& item) const {
        return table_.FindEntry(detail::Strong(item)) != Table::kNone;
    }
    // Unlinks the first matching entry. A null or dead item throws ArgumentNullException("item").
    template <typename H>
    bool Remove(const H& item) {
        const auto p = detail::Strong(item);
        if (!Table::Live(p)) throw corelib::ArgumentNullException("item");
        return table_.RemoveFirst(p, [](const auto&) { return true; });
    }
    // Removes every entry, dead or live, whose current target (nullptr once reclaimed; a
    // destroyed engine object as it is) the predicate accepts.
    std::int32_t RemoveWhere(const std::function<bool(const Member&)>& match) {
        if (!match) throw corelib::ArgumentNullException("match");
        return table_.Walk([&](const auto&, const Member& target) { return match(target); });
    }
    void RemoveMissing() { table_.RemoveMissing(); }
    void Clear() { table_.Clear(); }

    // Entries in the chains, dead ones not yet purged included.
    std::int32_t Count() const { return table_.Count(); }
    std::int32_t BucketCount() const { return table_.BucketCount(); }
    bool IsReadOnly() const { return false; }
    bool IsSynchronized() const { return false; }
    std::mutex& SyncRoot() { return table_.SyncRoot(); }

    // Writes the live members from `arrayIndex` on, purging the dead ones. The room from
    // `arrayIndex` to the end must be at least Count().
    void CopyTo(std::span<Member> array, std::int32_t arrayIndex) {
        table_.CheckCopyTarget(array.size(), arrayIndex);
        std::size_t at = static_cast<std::size_t>(arrayIndex);
        table_.Walk([&](const auto&, const Member& target) {
            if (!Table::Live(target)) return true;
            array[at++] = target;
            return false;
        });
    }

    // Lazy iterator over the live members; fails with InvalidOperationException("WeakHashSet
    // was modified") at the step after a change.
    using Enumerator = detail::WeakEnumerator<Table, Projector>;
    Enumerator GetEnumerator() { return Enumerator(&table_); }
    detail::WeakRangeIterator<Enumerator> begin() { return detail::WeakRangeIterator<Enumerator>(GetEnumerator()); }
    detail::WeakSentinel end() { return {}; }

private:
    bool AddIfNotPresent(const Member& item, bool isAdd) {
        if (!Table::Live(item)) {
            if (isAdd) throw corelib::ArgumentNullException("item");
            return false;
        }
        return table_.Insert(item, {}, false) == Table::kNone;
    }

    Table table_;
};

}  // namespace vask::collections
