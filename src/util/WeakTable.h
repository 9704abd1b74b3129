#pragma once
// The chained hash table behind WeakHashSet and WeakKeyDictionary: entries hold their key
// weakly and keep the key's masked hash; an entry whose key is gone (reclaimed, or a destroyed
// engine object) stays in its chain, still counted, until growth, a walk or a purge meets it.
// Lookups never purge. Every change advances a version that the iterators check.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/Object.h"
#include "util/HashHelpers.h"
#include "util/ObjectExtend.h"

namespace vask::collections::detail {

using util::ObjectEquals;
using util::ObjectExtend;

struct NoValue {};

// A member or key given as a shared pointer or, for engine objects, as a handle. A handle of a
// destroyed object gives nullptr.
template <typename T>
std::shared_ptr<T> Strong(const std::shared_ptr<T>& p) {
    return p;
}
template <typename T>
    requires std::is_base_of_v<torvex::Object, T>
std::shared_ptr<T> Strong(const torvex::Ref<T>& r) {
    return r.Lock();
}

// Lock object made once by an atomic compare-and-set.
class SyncRootHolder {
public:
    SyncRootHolder() = default;
    SyncRootHolder(const SyncRootHolder&) = delete;
    SyncRootHolder& operator=(const SyncRootHolder&) = delete;
    ~SyncRootHolder() { delete root_.load(); }
    std::mutex& Get() {
        std::mutex* cur = root_.load(std::memory_order_acquire);
        if (cur) return *cur;
        auto* made = new std::mutex();
        if (root_.compare_exchange_strong(cur, made, std::memory_order_acq_rel)) return *made;
        delete made;
        return *cur;
    }

private:
    std::atomic<std::mutex*> root_{nullptr};
};

template <typename K, typename V, const char* kModified>
class WeakTable {
public:
    static constexpr std::int32_t kNone = -1;
    using KeyPtr = std::shared_ptr<K>;

    struct Entry {
        std::int32_t hashCode = 0;
        std::weak_ptr<K> key;
        V value{};
        std::int32_t next = kNone;
    };

    WeakTable() = default;
    WeakTable(const WeakTable&) = delete;
    WeakTable& operator=(const WeakTable&) = delete;

    // Makes `count` buckets at once (none for 0).
    void InitBuckets(std::int32_t count) {
        if (count > 0) buckets_.assign(static_cast<std::size_t>(count), kNone);
    }

    std::int32_t Count() const { return count_; }
    std::uint32_t Version() const { return version_; }
    std::int32_t BucketCount() const { return static_cast<std::int32_t>(buckets_.size()); }
    std::mutex& SyncRoot() { return syncRoot_.Get(); }

    static bool Live(const std::shared_ptr<K>& target) { return ObjectExtend::NotNull(target); }
    static std::int32_t MaskedHash(const K& key) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(util::ObjectHash(key)) & 0x7FFFFFFFu);
    }

    // The first entry matching a probe, or kNone; dead entries are passed over, never purged.
    std::int32_t FindEntry(const std::shared_ptr<K>& probe) const {
        if (!Live(probe) || buckets_.empty()) return kNone;
        const std::int32_t h = MaskedHash(*probe);
        for (std::int32_t i = buckets_[Bucket(h)]; i != kNone; i = entries_[Index(i)].next) {
            if (Matches(entries_[Index(i)], h, probe)) return i;
        }
        return kNone;
    }

    const Entry& At(std::int32_t i) const { return entries_[Index(i)]; }
    Entry& At(std::int32_t i) { return entries_[Index(i)]; }

    // Adds the key (which the caller checked alive). With `replace`, a present key takes the
    // new value; otherwise it is left alone. Returns the present entry or kNone when added.
    std::int32_t Insert(const std::shared_ptr<K>& key, V value, bool replace) {
        if (buckets_.empty()) {
            count_ = 0;
            buckets_.assign(static_cast<std::size_t>(util::HashHelpers::GetMinPrime()), kNone);
        }
        const std::int32_t h = MaskedHash(*key);
        for (std::int32_t i = buckets_[Bucket(h)]; i != kNone; i = entries_[Index(i)].next) {
            if (Matches(entries_[Index(i)], h, key)) {
                if (replace) {
                    entries_[Index(i)].value = std::move(value);
                    ++version_;
                }
                return i;
            }
        }
        if (count_ >= BucketCount()) Resize();
        const std::int32_t idx = NewEntry();
        Entry& e = entries_[Index(idx)];
        e.hashCode = h;
        e.key = key;
        e.value = std::move(value);
        std::int32_t& head = buckets_[Bucket(h)];
        e.next = head;
        head = idx;
        ++count_;
        ++version_;
        return kNone;
    }

    // Unlinks the first entry of the key's chain that matches and that `accept` takes.
    template <typename F>
    bool RemoveFirst(const std::shared_ptr<K>& key, F&& accept) {
        if (buckets_.empty()) return false;
        const std::int32_t h = MaskedHash(*key);
        std::int32_t prev = kNone;
        const std::size_t b = Bucket(h);
        for (std::int32_t i = buckets_[b]; i != kNone; prev = i, i = entries_[Index(i)].next) {
            Entry& e = entries_[Index(i)];
            if (Matches(e, h, key) && accept(e)) {
                Unlink(b, prev, i);
                ++version_;
                return true;
            }
        }
        return false;
    }

    // One pass over every entry in bucket and chain order. `visit(entry, target)` answers
    // whether the entry goes. Returns how many went; the version advances once when any did.
    template <typename F>
    std::int32_t Walk(F&& visit) {
        if (count_ <= 0) return 0;
        std::int32_t removed = 0;
        for (std::size_t b = 0; b < buckets_.size(); ++b) {
            std::int32_t prev = kNone;
            for (std::int32_t i = buckets_[b]; i != kNone;) {
                const std::int32_t next = entries_[Index(i)].next;
                if (visit(entries_[Index(i)], entries_[Index(i)].key.lock())) {
                    Unlink(b, prev, i);
                    ++removed;
                } else {
                    prev = i;
                }
                i = next;
            }
        }
        if (removed > 0) ++version_;
        return removed;
    }

    // Drops every dead entry.
    void RemoveMissing() {
        Walk([](const Entry&, const std::shared_ptr<K>& target) { return !Live(target); });
    }

    void Clear() {
        if (count_ <= 0) return;
        std::fill(buckets_.begin(), buckets_.end(), kNone);
        entries_.clear();
        free_.clear();
        count_ = 0;
        ++version_;
    }

    // Lazy, fail-fast walk over the live entries; dead entries met on the way are unlinked and
    // both versions advance, so this walk goes on while other open walks fail.
    class Cursor {
    public:
        explicit Cursor(WeakTable* table) : table_(table) {}

        // The next live entry with its target, or false at the end.
        bool Step(std::shared_ptr<K>& target) {
            if (finished_) return false;
            std::int32_t candidate;
            if (!started_) {
                started_ = true;
                if (table_->count_ <= 0) return Finish();
                version_ = table_->version_;
                bucket_ = 0;
                prev_ = kNone;
                candidate = table_->buckets_[0];
            } else {
                if (version_ != table_->version_) {
                    finished_ = true;
                    throw corelib::InvalidOperationException(kModified);
                }
                prev_ = cur_;
                candidate = table_->entries_[Index(cur_)].next;
            }
            for (;;) {
                while (candidate == kNone) {
                    if (++bucket_ >= table_->buckets_.size()) return Finish();
                    prev_ = kNone;
                    candidate = table_->buckets_[bucket_];
                }
                auto t = table_->entries_[Index(candidate)].key.lock();
                const std::int32_t next = table_->entries_[Index(candidate)].next;
                if (Live(t)) {
                    cur_ = candidate;
                    target = std::move(t);
                    return true;
                }
                table_->Unlink(bucket_, prev_, candidate);
                ++table_->version_;
                ++version_;
                candidate = next;
            }
        }
        const Entry& Current() const { return table_->entries_[Index(cur_)]; }
        bool Finished() const { return finished_; }

    private:
        bool Finish() {
            finished_ = true;
            return false;
        }
        WeakTable* table_;
        bool started_ = false;
        bool finished_ = false;
        std::uint32_t version_ = 0;
        std::size_t bucket_ = 0;
        std::int32_t prev_ = kNone;
        std::int32_t cur_ = kNone;
    };

    // Argument checks of the copies: room from `index` to the end at least Count.
    void CheckCopyTarget(std::size_t length, std::int32_t index) const {
        if (index < 0 || static_cast<std::size_t>(index) > length) {
            throw corelib::ArgumentOutOfRangeException("arrayIndex");
        }
        if (length - static_cast<std::size_t>(index) < static_cast<std::size_t>(count_ < 0 ? 0 : count_)) {
            throw corelib::ArgumentException("arrayIndex", "arrayIndex");
        }
    }

private:
    static std::size_t Index(std::int32_t i) { return static_cast<std::size_t>(i); }
    std::size_t Bucket(std::int32_t h) const { return static_cast<std::size_t>(h) % buckets_.size(); }

    static bool Matches(const Entry& e, std::int32_t h, const std::shared_ptr<K>& probe) {
        if (e.hashCode != h) return false;
        const auto target = e.key.lock();
        return Live(target) && ObjectEquals(probe.get(), target.get());
    }

    std::int32_t NewEntry() {
        if (!free_.empty()) {
            const std::int32_t i = free_.back();
            free_.pop_back();
            return i;
        }
        entries_.emplace_back();
        return static_cast<std::int32_t>(entries_.size() - 1);
    }

    void Unlink(std::size_t bucket, std::int32_t prev, std::int32_t i) {
        Entry& e = entries_[Index(i)];
        if (prev == kNone) buckets_[bucket] = e.next;
        else entries_[Index(prev)].next = e.next;
        e = Entry{};
        free_.push_back(i);
        --count_;
    }

    // Purges, then grows to ExpandPrime(Count) buckets when that is more; stored hashes are
    // reused, never recomputed.
    void Resize() {
        RemoveMissing();
        const std::int32_t n = util::HashHelpers::ExpandPrime(count_);
        if (n <= BucketCount()) return;
        std::vector<std::int32_t> fresh(static_cast<std::size_t>(n), kNone);
        for (std::int32_t head : buckets_) {
            for (std::int32_t i = head; i != kNone;) {
                Entry& e = entries_[Index(i)];
                const std::int32_t next = e.next;
                std::int32_t& slot = fresh[static_cast<std::size_t>(e.hashCode) % fresh.size()];
                e.next = slot;
                slot = i;
                i = next;
            }
        }
        buckets_ = std::move(fresh);
    }

    std::vector<std::int32_t> buckets_;
    std::vector<Entry> entries_;
    std::vector<std::int32_t> free_;
    std::int32_t count_ = 0;
    std::uint32_t version_ = 0;
    SyncRootHolder syncRoot_;
};

// Lazy iterator over the live entries of a table; `Projector::Make(target, entry)` gives what
// it yields. Fails with InvalidOperationException at the step after a change of the table.
template <typename Table, typename Projector>
class WeakEnumerator {
public:
    using Key = typename Table::KeyPtr;
    using Out = decltype(Projector::Make(std::declval<Key>(), std::declval<const typename Table::Entry&>()));

    explicit WeakEnumerator(Table* table) : cursor_(table) {}
    bool MoveNext() {
        Key k;
        if (!cursor_.Step(k)) {
            current_ = Out();
            return false;
        }
        current_ = Projector::Make(std::move(k), cursor_.Current());
        return true;
    }
    const Out& Current() const { return current_; }
    [[noreturn]] void Reset() { throw corelib::NotSupportedException(); }

private:
    typename Table::Cursor cursor_;
    Out current_{};
};

struct WeakSentinel {};

// Range-for over an enumerator: the first step happens when the loop starts.
template <typename E>
class WeakRangeIterator {
public:
    explicit WeakRangeIterator(E e) : e_(std::move(e)) { more_ = e_.MoveNext(); }
    const auto& operator*() const { return e_.Current(); }
    WeakRangeIterator& operator++() {
        more_ = e_.MoveNext();
        return *this;
    }
    bool operator==(WeakSentinel) const { return !more_; }

private:
    E e_;
    bool more_ = false;
};

}  // namespace vask::collections::detail
