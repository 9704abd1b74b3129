#pragma once
// Hash dictionary with the class library's enumeration order.
//
// Entries live in one array in the order they were first placed. A removal frees the entry's
// slot and pushes it on a free list; later inserts take the most recently freed slot before
// they append. Enumeration walks the array, so it is insertion order until a removal, and
// after that the order Lua has always seen. Replacing a value keeps its slot.
//
// Every change (add, replace, remove, clear of a non-empty table) bumps a version; stepping an
// iterator after a change throws InvalidOperationException, also on the step past the last
// element.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/corelib/Exceptions.h"

namespace corelib {

template <class K, class V, class Hash = std::hash<K>, class KeyEqual = std::equal_to<K>>
class OrderedDictionary {
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<const K, V>;

private:
    struct Entry {
        std::size_t hash = 0;
        int next = -1;  // next entry in the bucket chain, or next free slot
        std::optional<value_type> item;
    };

    template <bool Const>
    class Iter {
        using Owner = std::conditional_t<Const, const OrderedDictionary, OrderedDictionary>;

    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::pair<const K, V>;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Const, const value_type&, value_type&>;
        using pointer = std::conditional_t<Const, const value_type*, value_type*>;

        Iter() = default;
        reference operator*() const { return *owner_->entries_[index_].item; }
        pointer operator->() const { return &**this; }
        Iter& operator++() {
            if (owner_->version_ != version_)
                throw InvalidOperationException(
                    "Collection was modified; enumeration operation may not execute.");
            index_ = owner_->NextUsed(index_ + 1);
            return *this;
        }
        Iter operator++(int) {
            Iter before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const Iter& a, const Iter& b) { return a.index_ == b.index_; }

    private:
        friend class OrderedDictionary;
        Iter(Owner* owner, std::size_t index) : owner_(owner), index_(index), version_(owner->version_) {}
        Owner* owner_ = nullptr;
        std::size_t index_ = 0;
        uint64_t version_ = 0;
    };

public:
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    OrderedDictionary() = default;
    OrderedDictionary(const OrderedDictionary&) = default;
    OrderedDictionary(OrderedDictionary&& other) noexcept { swap(other); }
    // Replacing the content counts as a change for live iterators.
    OrderedDictionary& operator=(OrderedDictionary other) noexcept {
        uint64_t before = version_;
        swap(other);
        version_ = std::max(before, version_) + 1;
        return *this;
    }

    void swap(OrderedDictionary& other) noexcept {
        std::swap(buckets_, other.buckets_);
        std::swap(entries_, other.entries_);
        std::swap(freeList_, other.freeList_);
        std::swap(freeCount_, other.freeCount_);
        std::swap(version_, other.version_);
        std::swap(hash_, other.hash_);
        std::swap(equal_, other.equal_);
    }

    // Adds a new key; a key already present raises ArgumentException.
    void Add(K key, V value) { Insert(std::move(key), std::move(value), InsertMode::Throw); }
    // Adds a new key; false (and no change) when the key is present.
    bool TryAdd(K key, V value) { return Insert(std::move(key), std::move(value), InsertMode::Keep); }
    // The indexer's set: adds, or replaces the value in place.
    void Set(K key, V value) { Insert(std::move(key), std::move(value), InsertMode::Replace); }

    // The indexer's get: raises KeyNotFoundException for a missing key.
    V& At(const K& key) {
        int i = FindEntry(key);
        if (i < 0) throw KeyNotFoundException();
        return entries_[static_cast<std::size_t>(i)].item->second;
    }
    const V& At(const K& key) const { return const_cast<OrderedDictionary*>(this)->At(key); }

    // Null when missing.
    V* Find(const K& key) {
        int i = FindEntry(key);
        return i < 0 ? nullptr : &entries_[static_cast<std::size_t>(i)].item->second;
    }
    const V* Find(const K& key) const { return const_cast<OrderedDictionary*>(this)->Find(key); }

    bool TryGetValue(const K& key, V& value) const {
        const V* found = Find(key);
        if (!found) return false;
        value = *found;
        return true;
    }

    bool ContainsKey(const K& key) const { return FindEntry(key) >= 0; }

    bool Remove(const K& key) {
        if (buckets_.empty()) return false;
        std::size_t h = hash_(key);
        std::size_t b = h % buckets_.size();
        int last = -1;
        for (int i = buckets_[b]; i >= 0; last = i, i = entries_[static_cast<std::size_t>(i)].next) {
            Entry& e = entries_[static_cast<std::size_t>(i)];
            if (e.hash != h || !equal_(e.item->first, key)) continue;
            if (last < 0)
                buckets_[b] = e.next;
            else
                entries_[static_cast<std::size_t>(last)].next = e.next;
            e.item.reset();
            e.next = freeList_;
            freeList_ = i;
            ++freeCount_;
            ++version_;
            return true;
        }
        return false;
    }

    void Clear() {
        if (entries_.empty()) return;
        entries_.clear();
        buckets_.assign(buckets_.size(), -1);
        freeList_ = -1;
        freeCount_ = 0;
        ++version_;
    }

    int Count() const noexcept { return static_cast<int>(entries_.size()) - freeCount_; }
    bool Empty() const noexcept { return Count() == 0; }

    iterator begin() { return iterator(this, NextUsed(0)); }
    iterator end() { return iterator(this, entries_.size()); }
    const_iterator begin() const { return const_iterator(this, NextUsed(0)); }
    const_iterator end() const { return const_iterator(this, entries_.size()); }

private:
    enum class InsertMode { Throw, Keep, Replace };

    std::size_t NextUsed(std::size_t from) const noexcept {
        while (from < entries_.size() && !entries_[from].item) ++from;
        return from;
    }

    int FindEntry(const K& key) const {
        if (buckets_.empty()) return -1;
        std::size_t h = hash_(key);
        for (int i = buckets_[h % buckets_.size()]; i >= 0; i = entries_[static_cast<std::size_t>(i)].next) {
            const Entry& e = entries_[static_cast<std::size_t>(i)];
            if (e.hash == h && equal_(e.item->first, key)) return i;
        }
        return -1;
    }

    // False when the key was present and kept.
    bool Insert(K&& key, V&& value, InsertMode mode) {
        if (buckets_.empty()) Rehash(3);
        std::size_t h = hash_(key);
        for (int i = buckets_[h % buckets_.size()]; i >= 0; i = entries_[static_cast<std::size_t>(i)].next) {
            Entry& e = entries_[static_cast<std::size_t>(i)];
            if (e.hash != h || !equal_(e.item->first, key)) continue;
            if (mode == InsertMode::Throw)
                throw ArgumentException("An item with the same key has already been added.");
            if (mode == InsertMode::Keep) return false;
            e.item->second = std::move(value);
            ++version_;
            return true;
        }
        std::size_t slot;
        if (freeCount_ > 0) {
            slot = static_cast<std::size_t>(freeList_);
            entries_[slot].item.emplace(std::move(key), std::move(value));
            freeList_ = entries_[slot].next;
            --freeCount_;
        } else {
            if (entries_.size() >= buckets_.size()) Rehash(NextSize(buckets_.size()));
            entries_.emplace_back();
            slot = entries_.size() - 1;
            try {
                entries_[slot].item.emplace(std::move(key), std::move(value));
            } catch (...) {
                entries_.pop_back();
                throw;
            }
        }
        Entry& e = entries_[slot];
        e.hash = h;
        std::size_t b = h % buckets_.size();
        e.next = buckets_[b];
        buckets_[b] = static_cast<int>(slot);
        ++version_;
        return true;
    }

    static std::size_t NextSize(std::size_t current) {
        std::size_t n = current * 2 + 1;
        for (;; n += 2) {
            bool prime = true;
            for (std::size_t d = 3; d * d <= n; d += 2)
                if (n % d == 0) {
                    prime = false;
                    break;
                }
            if (prime) return n;
        }
    }

    // Rebuilds the chains; entry positions (and so the order) stay.
    void Rehash(std::size_t bucketCount) {
        std::vector<int> buckets(bucketCount, -1);
        entries_.reserve(bucketCount);
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            Entry& e = entries_[i];
            if (!e.item) continue;
            std::size_t b = e.hash % bucketCount;
            e.next = buckets[b];
            buckets[b] = static_cast<int>(i);
        }
        buckets_ = std::move(buckets);
    }

    std::vector<int> buckets_;
    std::vector<Entry> entries_;
    int freeList_ = -1;
    int freeCount_ = 0;
    uint64_t version_ = 0;
    [[no_unique_address]] Hash hash_;
    [[no_unique_address]] KeyEqual equal_;
};

}  // namespace corelib
