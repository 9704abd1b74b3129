/*
 * Checks the dictionary whose keys are weak and whose values are owned by their entries. A dead
 * key is not found by lookups, yet its entry and value stay until a walk, a snapshot, CopyTo or
 * growth removes them. Lookups answer missing, null or dead keys with a default value, whereas
 * changing calls throw for null or dead keys. Replacing a value counts as a change for open
 * iterators even though Count stays the same.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "test_weak_support.h"
#include "util/WeakKeyDictionary.h"

using vask::collections::WeakKeyDictionary;
using weaktest::Item;
using weaktest::MakeItem;

namespace {

using Dict = WeakKeyDictionary<Item, int>;
using Ptr = std::shared_ptr<Item>;

// Copies the live entries into a sorted map, so tests need not know the walking order. The walk
// also purges, which is why Count is often checked on both sides of a call.
std::map<int, int> Live(Dict& d) {
    std::map<int, int> out;
    for (const auto& [k, v] : d) out[k->key] = v;
    return out;
}

TEST(WeakKeyDictionary, SizeZeroHasNoBucketsUntilFirstInsert) {
    // With no buckets there is nothing to take a hash modulo of, so lookup, removal and walking
    // are all tried in this state before the first insert makes 3 buckets.
    Dict d(0);
    EXPECT_EQ(d.Count(), 0);
    EXPECT_EQ(d.BucketCount(), 0);
    auto a = MakeItem(1);
    EXPECT_FALSE(d.ContainsKey(a));
    EXPECT_EQ(d.Get(a), 0);
    EXPECT_FALSE(d.Remove(a));
    EXPECT_TRUE(Live(d).empty());
    d.Set(a, 5);
    EXPECT_EQ(d.BucketCount(), 3);
    EXPECT_EQ(d[a], 5);
    Dict sized(64);
    // A requested size is rounded up to a prime: 64 gives 71.
    EXPECT_EQ(sized.BucketCount(), 71);
}

TEST(WeakKeyDictionary, ReplacingKeepsCountAndFailsOpenIterators) {
    Dict d(64);
    auto a = MakeItem(1), b = MakeItem(2);
    d.Add(a, 10);
    d.Add(b, 20);
    auto e = d.GetEnumerator();
    ASSERT_TRUE(e.MoveNext());
    // The temporary key dies at the end of this statement. The entry must keep the original key a;
    // had it taken the new one, it would be dead and Get(a) would return 0.
    d.Set(MakeItem(1), 11);  // an equal key replaces the value
    EXPECT_EQ(d.Count(), 2);
    EXPECT_EQ(d.Get(a), 11);
    try {
        e.MoveNext();
        ADD_FAILURE() << "no error";
    } catch (const corelib::InvalidOperationException& ex) {
        EXPECT_STREQ(ex.what(), "WeakKeyDictionary was modified");
    }
    try {
        d.Add(b, 21);
        ADD_FAILURE() << "no error";
    } catch (const corelib::ArgumentException& ex) {
        EXPECT_STREQ(ex.what(), "adding duplicate");
    }
    // The refused Add left the old value in place.
    EXPECT_EQ(d.Get(b), 20);
}

TEST(WeakKeyDictionary, ArgumentChecks) {
    Dict d;
    const auto paramOf = [](auto&& f) -> std::string {
        try {
            f();
        } catch (const corelib::ArgumentNullException& e) {
            return e.ParamName();
        }
        return "<none>";
    };
    auto dead = MakeItem(3);
    dead->alive = false;
    EXPECT_EQ(paramOf([&] { d.Set(Ptr(), 1); }), "key");
    EXPECT_EQ(paramOf([&] { d.Add(dead, 1); }), "key");
    EXPECT_EQ(paramOf([&] { d.Remove(Ptr()); }), "key");
    // Removal by key and value reports "item.key" in both of its forms, while removal by key alone
    // reports "key".
    EXPECT_EQ(paramOf([&] { d.Remove(dead, 1); }), "item.key");
    EXPECT_EQ(paramOf([&] { d.Remove(Dict::Pair(Ptr(), 1)); }), "item.key");
    // Lookups never fail.
    EXPECT_EQ(d.Get(Ptr()), 0);
    EXPECT_EQ(d.Get(dead), 0);
    // Starts at 7 to show that a failed lookup overwrites the output with 0.
    int v = 7;
    EXPECT_FALSE(d.TryGetValue(dead, v));
    EXPECT_EQ(v, 0);
}

TEST(WeakKeyDictionary, RemoveByValueAndContainsPair) {
    Dict d;
    auto a = MakeItem(1);
    d.Add(a, 10);
    EXPECT_TRUE(d.Contains(Dict::Pair(a, 10)));
    EXPECT_FALSE(d.Contains(Dict::Pair(a, 11)));
    // The key matches but the value does not, so nothing is removed.
    EXPECT_FALSE(d.Remove(a, 11));
    EXPECT_EQ(d.Count(), 1);
    EXPECT_TRUE(d.Remove(Dict::Pair(a, 10)));
    EXPECT_EQ(d.Count(), 0);
    int v = 0;
    EXPECT_FALSE(d.TryGetValue(a, v));
    d.Add(Dict::Pair(a, 4));
    EXPECT_TRUE(d.TryGetValue(MakeItem(1), v));
    EXPECT_EQ(v, 4);
}

TEST(WeakKeyDictionary, SnapshotsPurgeDeadKeys) {
    WeakKeyDictionary<Item, std::shared_ptr<std::string>> d;
    auto a = MakeItem(1), b = MakeItem(2), c = MakeItem(3);
    auto held = std::make_shared<std::string>("value of b");
    std::weak_ptr<std::string> watch = held;
    d.Add(a, std::make_shared<std::string>("a"));
    // The move makes the entry the sole owner of the string, so the weak pointer shows exactly
    // when that entry is purged.
    d.Add(b, std::move(held));
    d.Add(c, std::make_shared<std::string>("c"));
    b.reset();  // the key goes; the value is still held by the dead entry
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(d.Count(), 3);
    const auto keys = d.Keys();
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_EQ(d.Count(), 2);
    EXPECT_TRUE(watch.expired());  // purged with its entry
    c->alive = false;
    const auto values = d.Values();
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(*values[0], "a");
    EXPECT_EQ(d.Count(), 1);
    // The old entry for key 3 was purged by Values(), so an equal key can be added again without a
    // duplicate error. Null is a valid value.
    d.Add(c = MakeItem(3), nullptr);
    EXPECT_EQ(keys.size(), 2u);  // snapshots do not follow later changes
}

TEST(WeakKeyDictionary, IterationAndCopyToDropDeadEntries) {
    Dict d;
    std::vector<Ptr> keep;
    for (int i = 0; i < 6; ++i) {
        keep.push_back(MakeItem(i));
        d.Add(keep.back(), i * 10);
    }
    // One key is reclaimed and the other is still owned but reports itself gone; the walk must
    // drop both, leaving 4 of 6.
    keep[1].reset();
    keep[4]->alive = false;
    EXPECT_EQ(d.Count(), 6);
    EXPECT_EQ(Live(d), (std::map<int, int>{{0, 0}, {2, 20}, {3, 30}, {5, 50}}));
    EXPECT_EQ(d.Count(), 4);
    keep[0].reset();
    std::vector<Dict::Pair> out(5);
    // Room is measured against Count, which is still 4, and 5 slots from index 1 just suffice. The
    // purge then leaves 3 pairs, in slots 1 to 3.
    d.CopyTo(out, 1);
    EXPECT_EQ(d.Count(), 3);
    EXPECT_EQ(out[0].first, nullptr);
    std::map<int, int> copied;
    for (size_t i = 1; i < 4; ++i) copied[out[i].first->key] = out[i].second;
    EXPECT_EQ(copied, (std::map<int, int>{{2, 20}, {3, 30}, {5, 50}}));
    std::vector<Dict::Pair> small(2);
    EXPECT_THROW(d.CopyTo(small, 0), corelib::ArgumentException);
    d.RemoveMissing();
    EXPECT_EQ(d.Count(), 3);
    d.Clear();
    EXPECT_EQ(d.Count(), 0);
    EXPECT_TRUE(Live(d).empty());
}

TEST(WeakKeyDictionary, GrowsPastDeadEntries) {
    Dict d;
    std::vector<Ptr> keep;
    for (int i = 0; i < 100; ++i) {
        auto k = MakeItem(i);
        d.Set(k, i);
        // Keys 0, 10, 20 and so on up to 90 are kept, 10 in all. Had the dead ones not been
        // purged, Count would reach 100.
        if (i % 10 == 0) keep.push_back(k);  // the rest die at once
    }
    EXPECT_LE(d.Count(), 10 + 17);  // growth purged on the way
    EXPECT_LE(d.BucketCount(), 37);
    EXPECT_EQ(Live(d).size(), 10u);
    EXPECT_EQ(d.Count(), 10);
    // The survivors must still be found with their own values after the purges and bucket changes.
    for (const auto& k : keep) EXPECT_EQ(d.Get(k), k->key);
}

}  // namespace
