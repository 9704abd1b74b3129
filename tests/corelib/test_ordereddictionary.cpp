/*
 * Fixes the enumeration order of OrderedDictionary, its lookups and errors, and its check for
 * changes during iteration. Entries live in slots and are visited in slot order: a removal frees a
 * slot, and the next new key takes the slot freed last or, with none free, a new one at the end.
 * The first test writes the resulting orders out by hand, and the last one compares thousands of
 * random operations with a small model of the same rule. Copies and moves must carry the free
 * slots along with the entries.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/corelib/OrderedDictionary.h"

using namespace corelib;

namespace {

using Dict = OrderedDictionary<int, std::string>;

// Gives the keys in enumeration order, which the tests compare with the expected slot order.
std::vector<int> Keys(const Dict& d) {
    std::vector<int> keys;
    for (const auto& [k, v] : d) keys.push_back(k);
    return keys;
}

// Every key hashes to one bucket, so chains are long and removals unlink mid-chain.
struct CollidingHash {
    // A constant hash also proves that the order comes from the slots and not from the buckets,
    // since both dictionaries must enumerate alike.
    std::size_t operator()(int) const noexcept { return 42; }
};

}  // namespace

// Operations: +k add, -k remove, 0 clear. Expected orders written from the rule: a removal
// frees its slot; an insert takes the most recently freed slot, else appends.
TEST(OrderedDictionary, EnumerationOrderAfterRemovals) {
    struct Case {
        const char* name;
        std::vector<int> ops;
        std::vector<int> expected;
    };
    // In "latest freed first", removing 2 and then 4 frees slots 1 and 3; 6 takes slot 3 and 7
    // takes slot 1, giving 1, 7, 3, 6, 5. In "all removed reverses", slots 0, 1, 2 are freed in
    // that order and refilled from 2 down to 0, so 4, 5, 6 read back as 6, 5, 4.
    const Case cases[] = {
        {"insertion order", {+1, +2, +3, +4, +5}, {1, 2, 3, 4, 5}},
        {"one freed slot reused", {+1, +2, +3, +4, +5, -2, +6}, {1, 6, 3, 4, 5}},
        {"latest freed first", {+1, +2, +3, +4, +5, -2, -4, +6, +7}, {1, 7, 3, 6, 5}},
        {"freed slots then append", {+1, +2, +3, -2, +4, +5}, {1, 4, 3, 5}},
        {"all removed reverses", {+1, +2, +3, -1, -2, -3, +4, +5, +6}, {6, 5, 4}},
        {"removed key comes back in place", {+1, +2, +3, -1, +1}, {1, 2, 3}},
        {"removed key comes back elsewhere", {+1, +2, +3, -1, -3, +1}, {2, 1}},
        {"missing key removal changes nothing", {+1, +2, -9, +3}, {1, 2, 3}},
        {"clear forgets freed slots", {+1, +2, +3, -2, 0, +7, +8}, {7, 8}},
        {"remove last then add", {+1, +2, +3, -3, +4}, {1, 2, 4}},
    };
    for (const auto& c : cases) {
        Dict plain;
        OrderedDictionary<int, std::string, CollidingHash> colliding;
        for (int op : c.ops) {
            // The sign selects the operation, so keys in this table have to be positive; 0 is
            // taken by clear.
            if (op > 0) {
                plain.Add(op, std::to_string(op));
                colliding.Add(op, std::to_string(op));
            } else if (op < 0) {
                plain.Remove(-op);
                colliding.Remove(-op);
            } else {
                plain.Clear();
                colliding.Clear();
            }
        }
        EXPECT_EQ(Keys(plain), c.expected) << c.name;
        std::vector<int> collidingKeys;
        for (const auto& [k, v] : colliding) {
            collidingKeys.push_back(k);
            // The value is the key's own text, so a removal that relinked a chain wrongly would
            // show up as a mismatched pair.
            EXPECT_EQ(v, std::to_string(k)) << c.name;
        }
        EXPECT_EQ(collidingKeys, c.expected) << c.name << " (one bucket)";
        EXPECT_EQ(plain.Count(), static_cast<int>(c.expected.size())) << c.name;
    }
}

TEST(OrderedDictionary, AddTryAddSetAndLookups) {
    Dict d;
    d.Add(1, "a");
    d.Add(2, "b");
    try {
        d.Add(1, "again");
        FAIL() << "duplicate key accepted";
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "An item with the same key has already been added.");
    }
    // Unlike Add, TryAdd reports a duplicate by its result and leaves the stored value alone: key
    // 2 still holds "b" below.
    EXPECT_FALSE(d.TryAdd(2, "x"));
    EXPECT_TRUE(d.TryAdd(3, "c"));
    d.Set(1, "A");  // replace keeps the slot
    d.Set(4, "d");  // set of a new key adds
    EXPECT_EQ(Keys(d), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(d.At(1), "A");
    EXPECT_EQ(d.At(2), "b");

    std::string out = "untouched";
    EXPECT_TRUE(d.TryGetValue(3, out));
    EXPECT_EQ(out, "c");
    out = "untouched";
    EXPECT_FALSE(d.TryGetValue(9, out));
    // A failed lookup must not write to the output argument.
    EXPECT_EQ(out, "untouched");
    EXPECT_TRUE(d.ContainsKey(4));
    EXPECT_FALSE(d.ContainsKey(9));
    EXPECT_EQ(d.Find(9), nullptr);
    try {
        d.At(9);
        FAIL() << "missing key found";
    } catch (const KeyNotFoundException& e) {
        EXPECT_STREQ(e.what(), "The given key was not present in the dictionary.");
    }

    EXPECT_TRUE(d.Remove(2));
    EXPECT_FALSE(d.Remove(2));
    EXPECT_FALSE(d.ContainsKey(2));
    EXPECT_EQ(d.Count(), 3);
    d.Clear();
    EXPECT_EQ(d.Count(), 0);
    EXPECT_TRUE(d.Empty());
    EXPECT_EQ(d.begin(), d.end());
    EXPECT_FALSE(d.ContainsKey(1));
}

// A change is noticed at the next iterator step, not at the moment it happens, so the loop body
// always finishes. Replacing the value of an existing key counts as a change, although no key
// moves. Calls that alter nothing, such as a refused TryAdd or the removal of a missing key, must
// leave the iteration valid.
TEST(OrderedDictionary, IterationAfterChangeThrows) {
    const std::string kMessage = "Collection was modified; enumeration operation may not execute.";
    struct Case {
        const char* name;
        std::function<void(Dict&)> change;
        bool counts;  // whether it is a change
    };
    const Case cases[] = {
        {"add", [](Dict& d) { d.Add(10, "x"); }, true},
        {"try-add new", [](Dict& d) { d.TryAdd(10, "x"); }, true},
        {"set existing", [](Dict& d) { d.Set(1, "x"); }, true},
        {"set new", [](Dict& d) { d.Set(10, "x"); }, true},
        {"remove", [](Dict& d) { d.Remove(3); }, true},
        {"clear", [](Dict& d) { d.Clear(); }, true},
        {"assign", [](Dict& d) { d = Dict(); }, true},
        {"try-add existing", [](Dict& d) { d.TryAdd(1, "x"); }, false},
        {"remove missing", [](Dict& d) { d.Remove(99); }, false},
        {"lookups", [](Dict& d) { std::string s; d.TryGetValue(1, s); d.ContainsKey(2); d.Find(3); }, false},
    };
    for (const auto& c : cases) {
        // Change at the first element and at the last one (the step past the end checks too).
        for (int at : {1, 3}) {
            Dict d;
            for (int k : {1, 2, 3}) d.Add(k, "v");
            int visited = 0;
            bool threw = false;
            try {
                for (auto& [k, v] : d) {
                    ++visited;
                    if (k == at) c.change(d);
                }
            } catch (const InvalidOperationException& e) {
                threw = true;
                // kMessage is a std::string, so this compares the characters rather than two
                // pointers.
                EXPECT_EQ(e.what(), kMessage) << c.name;
            }
            EXPECT_EQ(threw, c.counts) << c.name << " at " << at;
            if (c.counts) {
                // The keys are 1, 2, 3 in slot order, so the number of visited elements equals the
                // key at which the change was made.
                EXPECT_EQ(visited, at) << c.name;
            }
        }
    }
}

TEST(OrderedDictionary, CopyAndMoveKeepOrder) {
    Dict d;
    for (int k : {5, 6, 7, 8}) d.Add(k, std::to_string(k));
    d.Remove(6);
    Dict copy = d;
    // Removing 6 freed slot 1, and the copy knows that too: 9 lands between 5 and 7 instead of at
    // the end.
    copy.Add(9, "9");  // takes the slot 6 left in the copy only
    EXPECT_EQ(Keys(copy), (std::vector<int>{5, 9, 7, 8}));
    EXPECT_EQ(Keys(d), (std::vector<int>{5, 7, 8}));
    Dict moved = std::move(d);
    EXPECT_EQ(Keys(moved), (std::vector<int>{5, 7, 8}));
    EXPECT_EQ(d.Count(), 0);  // NOLINT: moved-from is empty
    // The free slot moves along with the entries, so 10 takes slot 1 as well.
    moved.Add(10, "10");
    EXPECT_EQ(Keys(moved), (std::vector<int>{5, 10, 7, 8}));
}

// Random operations against a plain model of the slot rule, through several rehashes.
TEST(OrderedDictionary, MatchesSlotModelUnderRandomOperations) {
    // The fixed seed makes each run draw the same sequence, so a failure can be repeated.
    std::mt19937 rng(12345);
    OrderedDictionary<std::string, int> d;
    // The model: a slot is empty once its entry is removed, freed is a stack of empty slot
    // indexes, and where maps each present key to its slot.
    std::vector<std::optional<std::pair<std::string, int>>> slots;
    std::vector<std::size_t> freed;
    std::unordered_map<std::string, std::size_t> where;
    auto modelInsert = [&](const std::string& key, int value) {
        // The size before growth is the index that emplace_back will create; it is used only when
        // no freed slot waits on the stack.
        std::size_t s = slots.size();
        if (!freed.empty()) {
            s = freed.back();
            freed.pop_back();
        } else {
            slots.emplace_back();
        }
        slots[s] = std::make_pair(key, value);
        where[key] = s;
    };
    for (int step = 0; step < 20000; ++step) {
        // With 300 possible keys over 20,000 steps, keys are added, removed and added again many
        // times.
        std::string key = "k" + std::to_string(rng() % 300);
        int value = static_cast<int>(rng() % 1000);
        bool present = where.count(key) == 1;
        switch (rng() % 7) {
            case 0:
            case 1:
            case 2:
                ASSERT_EQ(d.TryAdd(key, value), !present);
                if (!present) modelInsert(key, value);
                break;
            case 3:
                d.Set(key, value);
                // An existing key keeps its slot and only its value changes; sending it through
                // modelInsert would wrongly move it.
                if (present)
                    slots[where[key]]->second = value;
                else
                    modelInsert(key, value);
                break;
            case 4:
            case 5:
                ASSERT_EQ(d.Remove(key), present);
                if (present) {
                    slots[where[key]].reset();
                    // The slot index has to be read before the key is erased, since where[key] on
                    // a missing key would insert it with slot 0.
                    freed.push_back(where[key]);
                    where.erase(key);
                }
                break;
            default:
                // At most ten steps (6, 2006, up to 18006) can reach this clear, which leaves long
                // stretches for the table to grow and reuse slots.
                if (step % 2000 == 6) {
                    d.Clear();
                    slots.clear();
                    freed.clear();
                    where.clear();
                }
                break;
        }
    }
    std::vector<std::pair<std::string, int>> expected, got;
    // Skipping the empty slots yields the order in which the dictionary has to enumerate.
    for (const auto& s : slots)
        if (s) expected.push_back(*s);
    for (const auto& [k, v] : d) got.emplace_back(k, v);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(d.Count(), static_cast<int>(expected.size()));
    for (const auto& [k, v] : expected) EXPECT_EQ(d.At(k), v);
}
