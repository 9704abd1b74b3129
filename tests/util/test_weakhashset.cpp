/*
 * Pins down the weak set's behaviour with items whose hash, equality and alive flag the tests
 * control. An entry dies in two ways: its last owner lets go, or the item reports itself gone
 * while still owned. Lookups ignore dead entries but leave them counted; walking, RemoveMissing,
 * CopyTo and a full table on Add remove them. Changes to the set, purges included, fail other
 * iterators that have already started. Tests keep owners in local pointers or a vector, because
 * the set does not keep its members alive.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "test_weak_support.h"
#include "util/WeakHashSet.h"

using vask::collections::WeakHashSet;
using weaktest::Item;
using weaktest::MakeItem;

namespace {

using Set = WeakHashSet<Item>;
using Ptr = std::shared_ptr<Item>;

// Returns the keys in walking order. The walk purges dead entries, so calling this can lower
// Count, and tests that need the old count must read it first.
std::vector<int> Keys(Set& s) {
    std::vector<int> out;
    for (const Ptr& p : s) out.push_back(p->key);
    return out;
}

TEST(WeakHashSet, ReclaimedMemberStaysCountedUntilWalked) {
    Set s;
    auto a = MakeItem(1);
    EXPECT_TRUE(s.Add(a));
    a.reset();
    EXPECT_EQ(s.Count(), 1);
    EXPECT_TRUE(Keys(s).empty());
    EXPECT_EQ(s.Count(), 0);
}

TEST(WeakHashSet, GoneMemberIsDeadButLookupsDoNotPurge) {
    Set s;
    auto a = MakeItem(1), b = MakeItem(2);
    s.Add(a);
    s.Add(b);
    // The local pointer still owns the item, so this covers death by the item's own report, not by
    // an expired pointer.
    a->alive = false;  // destroyed, not yet reclaimed
    EXPECT_FALSE(s.Contains(a));
    EXPECT_THROW(s.Remove(a), corelib::ArgumentNullException);
    try {
        s.Remove(a);
    } catch (const corelib::ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "item");
    }
    EXPECT_THROW(s.Add(a), corelib::ArgumentNullException);
    EXPECT_THROW(s.Add(Ptr()), corelib::ArgumentNullException);
    EXPECT_FALSE(s.Contains(Ptr()));
    EXPECT_EQ(s.Count(), 2);
    s.RemoveMissing();
    EXPECT_EQ(s.Count(), 1);
    EXPECT_EQ(Keys(s), std::vector<int>{2});
}

TEST(WeakHashSet, EqualMemberIsNotAddedTwice) {
    Set s;
    auto first = MakeItem(5), twin = MakeItem(5);
    EXPECT_TRUE(s.Add(first));
    // Items are equal when their keys are, so a second object with key 5 is refused.
    EXPECT_FALSE(s.Add(twin));
    EXPECT_FALSE(s.Add(first));
    EXPECT_EQ(s.Count(), 1);
    EXPECT_TRUE(s.Contains(twin));
    const auto members = [&] {
        std::vector<Ptr> out;
        for (const Ptr& p : s) out.push_back(p);
        return out;
    }();
    ASSERT_EQ(members.size(), 1u);
    // The set still holds the first object; the refused twin did not take its place.
    EXPECT_EQ(members[0], first);
    EXPECT_TRUE(s.Remove(twin));  // equal by its own equality
    EXPECT_EQ(s.Count(), 0);
    EXPECT_FALSE(s.Remove(twin));
}

TEST(WeakHashSet, BucketCountsGrowThroughThePrimes) {
    Set s;
    // Owns the items. Without it they would die after each pass, and a full table would purge them
    // instead of growing.
    std::vector<Ptr> keep;
    // Pairs of member count and expected bucket count. A table takes as many members as it has
    // buckets and the next one enlarges it: 3 members fit in 3 buckets, the fourth brings 7, the
    // eighth 17, the eighteenth 37 and the thirty-eighth 89.
    const std::pair<int, int> expect[] = {{1, 3}, {3, 3}, {4, 7}, {7, 7}, {8, 17}, {17, 17}, {18, 37}, {37, 37}, {38, 89}};
    int added = 0;
    for (const auto& [members, buckets] : expect) {
        while (added < members) {
            keep.push_back(MakeItem(added));
            ASSERT_TRUE(s.Add(keep.back()));
            ++added;
        }
        EXPECT_EQ(s.BucketCount(), buckets) << members << " members";
    }
    EXPECT_EQ(s.Count(), 38);
}

TEST(WeakHashSet, GrowthPurgesFirstAndGrowsOnlyWhenNeeded) {
    Set s;
    std::vector<Ptr> keep;
    for (int i = 0; i < 7; ++i) {
        keep.push_back(MakeItem(i));
        s.Add(keep.back());
    }
    ASSERT_EQ(s.BucketCount(), 7);
    ASSERT_EQ(s.Count(), 7);
    // Drops the last owners of keys 0 to 3. The next Add finds 7 entries in 7 buckets, purges
    // these 4 and needs no growth for 3 + 1 members.
    for (int i = 0; i < 4; ++i) keep[static_cast<size_t>(i)].reset();
    auto extra = MakeItem(100);
    EXPECT_TRUE(s.Add(extra));
    EXPECT_EQ(s.BucketCount(), 7);
    EXPECT_EQ(s.Count(), 4);
    // A multiset ignores walking order but would still show a member that was visited twice.
    std::multiset<int> live;
    for (const Ptr& p : s) live.insert(p->key);
    EXPECT_EQ(live, (std::multiset<int>{4, 5, 6, 100}));
}

TEST(WeakHashSet, CollidingHashesShareAChainNewestFirst) {
    Set s;
    auto a = MakeItem(1, 5), b = MakeItem(2, 5), c = MakeItem(3, 5);  // all in bucket 5 % 3
    s.Add(a);
    s.Add(b);
    s.Add(c);
    EXPECT_EQ(Keys(s), (std::vector<int>{3, 2, 1}));
    // The dead entry sits in the middle of the chain 3, 2, 1. Lookups must step past it to reach
    // item 1, and the later purge must link 3 directly to 1.
    b.reset();
    EXPECT_TRUE(s.Contains(a));
    EXPECT_TRUE(s.Contains(c));
    EXPECT_EQ(s.Count(), 3);
    EXPECT_EQ(Keys(s), (std::vector<int>{3, 1}));
    EXPECT_EQ(s.Count(), 2);
    // The sign bit of a hash is cleared.
    auto neg = MakeItem(9, 0);
    // Set afterwards because the constructor replaces a negative hash with the key. With the sign
    // bit cleared, -7 becomes 2147483641, which modulo 3 is bucket 1; a plain -7 % 3 would be -1,
    // outside the table.
    neg->hash = -7;
    EXPECT_TRUE(s.Add(neg));
    EXPECT_TRUE(s.Contains(neg));
}

TEST(WeakHashSet, IteratorFailsAfterAChange) {
    Set s;
    auto a = MakeItem(1), b = MakeItem(2), c = MakeItem(3);
    s.Add(a);
    s.Add(b);
    // A change before the first step does not matter.
    auto e = s.GetEnumerator();
    s.Add(c);
    // The iterator ties itself to the state of the set at its first step, not when it is created.
    // From here on, a change makes the next step throw.
    ASSERT_TRUE(e.MoveNext());
    s.Remove(c);
    try {
        e.MoveNext();
        ADD_FAILURE() << "no error";
    } catch (const corelib::InvalidOperationException& ex) {
        EXPECT_STREQ(ex.what(), "WeakHashSet was modified");
    }
    // The failed step also ended the iterator, so a further call returns false and does not throw
    // again.
    EXPECT_FALSE(e.MoveNext());  // finished

    // Also when no element is left.
    auto last = s.GetEnumerator();
    while (last.MoveNext()) {
    }
    auto tail = s.GetEnumerator();
    ASSERT_TRUE(tail.MoveNext());
    // Both members have now been visited. The change is checked before the end is reported, so the
    // step after Add throws instead of returning false.
    ASSERT_TRUE(tail.MoveNext());
    s.Add(c);
    EXPECT_THROW(tail.MoveNext(), corelib::InvalidOperationException);
    EXPECT_THROW(tail.Reset(), corelib::NotSupportedException);
}

TEST(WeakHashSet, PurgingIteratorGoesOnWhileOthersFail) {
    Set s;
    auto a = MakeItem(1), b = MakeItem(2), c = MakeItem(3);
    s.Add(a);
    s.Add(b);
    s.Add(c);
    auto other = s.GetEnumerator();
    // This first step is needed: an iterator that had not started would accept the later purge.
    ASSERT_TRUE(other.MoveNext());
    b.reset();
    auto walker = s.GetEnumerator();
    int seen = 0;
    while (walker.MoveNext()) ++seen;
    // The walker removed b's entry itself and carried on with the 2 live members, while for the
    // other iterator that same removal counts as a change.
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(s.Count(), 2);
    EXPECT_THROW(other.MoveNext(), corelib::InvalidOperationException);
}

TEST(WeakHashSet, ClearKeepsBucketsAndFailsOpenIterators) {
    Set s;
    std::vector<Ptr> keep;
    for (int i = 0; i < 5; ++i) {
        keep.push_back(MakeItem(i));
        s.Add(keep.back());
    }
    // Five members passed the limit of 3, so the table has grown to 7, and Clear must keep that
    // size.
    ASSERT_EQ(s.BucketCount(), 7);
    auto e = s.GetEnumerator();
    ASSERT_TRUE(e.MoveNext());
    s.Clear();
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.BucketCount(), 7);
    EXPECT_THROW(e.MoveNext(), corelib::InvalidOperationException);
    s.Clear();  // empty: nothing happens
    EXPECT_EQ(s.Count(), 0);
    EXPECT_TRUE(s.Add(keep[0]));
    EXPECT_EQ(Keys(s), std::vector<int>{0});
}

TEST(WeakHashSet, RemoveWhereSeesReclaimedMembersAsNull) {
    Set s;
    auto a = MakeItem(1), b = MakeItem(2), c = MakeItem(3);
    s.Add(a);
    s.Add(b);
    s.Add(c);
    b.reset();
    c->alive = false;
    int nulls = 0, gone = 0;
    // The predicate gets a null pointer for b, which is reclaimed, but the object itself for c,
    // which is still owned. Predicates therefore have to test for null before using the item.
    EXPECT_EQ(s.RemoveWhere([&](const Ptr& p) {
        if (!p) ++nulls;
        else if (!p->alive) ++gone;
        return false;
    }),
              0);
    EXPECT_EQ(nulls, 1);
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(s.Count(), 3);  // a predicate that keeps them leaves the dead entries counted
    // This takes out b's entry alone. The entry of c has a non-null pointer and stays counted, so
    // Count is 2.
    EXPECT_EQ(s.RemoveWhere([](const Ptr& p) { return !p; }), 1);
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s.RemoveWhere([](const Ptr& p) { return p && p->key == 1; }), 1);
    EXPECT_EQ(s.Count(), 1);
    EXPECT_THROW(s.RemoveWhere(nullptr), corelib::ArgumentNullException);
    Set empty;
    EXPECT_EQ(empty.RemoveWhere([](const Ptr&) { return true; }), 0);
}

TEST(WeakHashSet, CopyToChecksRoomAgainstCount) {
    Set s;
    auto a = MakeItem(1), b = MakeItem(2), c = MakeItem(3);
    s.Add(a);
    s.Add(b);
    s.Add(c);
    b.reset();
    std::vector<Ptr> two(2);
    try {
        s.CopyTo(two, 0);  // 2 live entries would fit, but Count is 3
        ADD_FAILURE() << "no error";
    } catch (const corelib::ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "arrayIndex");
    }
    std::vector<Ptr> four(4);
    EXPECT_THROW(s.CopyTo(four, -1), corelib::ArgumentOutOfRangeException);
    EXPECT_THROW(s.CopyTo(four, 5), corelib::ArgumentOutOfRangeException);
    // Index 1 leaves 4 - 1 = 3 slots, exactly Count. The copy then drops the dead entry and fills
    // slots 1 and 2, so slot 3 stays null.
    s.CopyTo(four, 1);
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(four[0], nullptr);
    std::set<int> copied = {four[1]->key, four[2]->key};
    EXPECT_EQ(copied, (std::set<int>{1, 3}));
    EXPECT_EQ(four[3], nullptr);
}

TEST(WeakHashSet, Properties) {
    Set s;
    EXPECT_FALSE(s.IsReadOnly());
    EXPECT_FALSE(s.IsSynchronized());
    EXPECT_EQ(&s.SyncRoot(), &s.SyncRoot());
}

}  // namespace
