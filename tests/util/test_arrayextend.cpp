/*
 * Pins down how the array helpers treat absent arrays, bad indexes and extreme counts, along with
 * their normal results. An absent array is given as a null pointer or an empty optional, and the
 * helpers accept these beside plain vectors. Most cases sit in tables or short literals and
 * compare the whole array after the call, so changes to elements that should stay put show up too.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/ArrayExtend.h"

using vask::util::ArrayExtend;

namespace {

using Strs = std::vector<std::string>;

// An absent array has length 0, so no index is available in it and GetValDef falls back to its
// default, which is 0 for int when none is passed.
TEST(ArrayExtend, LengthAndIndex) {
    const std::vector<int> a = {5, 6};
    const std::vector<int>* none = nullptr;
    EXPECT_EQ(ArrayExtend::GetLength(a), 2);
    EXPECT_EQ(ArrayExtend::GetLength(none), 0);
    EXPECT_EQ(ArrayExtend::GetLength(std::optional<std::vector<int>>()), 0);
    EXPECT_EQ(ArrayExtend::GetLength(std::make_shared<std::vector<int>>(3)), 3);
    EXPECT_TRUE(ArrayExtend::IndexAvailable(a, 1));
    EXPECT_FALSE(ArrayExtend::IndexAvailable(a, 2));
    EXPECT_FALSE(ArrayExtend::IndexAvailable(a, -1));
    EXPECT_FALSE(ArrayExtend::IndexAvailable(none, 0));
    EXPECT_EQ(ArrayExtend::GetValDef(a, 1), 6);
    EXPECT_EQ(ArrayExtend::GetValDef(a, 2, -1), -1);
    EXPECT_EQ(ArrayExtend::GetValDef(none, 0), 0);
}

// Gives two separate objects a way to be equal, so that the tests can tell equality by content
// from equality of pointers.
struct Named {
    std::string name;
    bool Equals(const Named& o) const { return name == o.name; }
};

TEST(ArrayExtend, ContainsAndMatchElementUseObjectEquality) {
    auto x1 = std::make_shared<Named>(Named{"x"});
    auto x2 = std::make_shared<Named>(Named{"x"});
    auto y = std::make_shared<Named>(Named{"y"});
    // The null element is there on purpose: it must be found when null is searched for, and must
    // not break the comparison with other values.
    const std::vector<std::shared_ptr<Named>> arr = {x1, nullptr};
    EXPECT_TRUE(ArrayExtend::Contains(arr, x2));   // another object, equal by its own Equals
    EXPECT_TRUE(ArrayExtend::Contains(arr, nullptr));
    EXPECT_FALSE(ArrayExtend::Contains(arr, y));
    const std::vector<std::shared_ptr<Named>>* none = nullptr;
    EXPECT_FALSE(ArrayExtend::Contains(none, x1));

    const std::vector<int> a = {1, 2}, b = {1, 2}, c = {1, 3}, one = {1}, e1, e2;
    const std::vector<int>* absent = nullptr;
    // Two absent arrays match, and so do two empty ones, but an absent array does not match one
    // that has elements.
    EXPECT_TRUE(ArrayExtend::MatchElement(absent, absent));
    EXPECT_TRUE(ArrayExtend::MatchElement(e1, e2));
    EXPECT_TRUE(ArrayExtend::MatchElement(a, b));
    EXPECT_TRUE(ArrayExtend::MatchElement(a, a));
    EXPECT_FALSE(ArrayExtend::MatchElement(a, c));
    EXPECT_FALSE(ArrayExtend::MatchElement(one, absent));
    EXPECT_FALSE(ArrayExtend::MatchElement(one, a));
}

// Elements that cannot be converted take the default and keep their place, so the result is as
// long as the input. Blanks around a number are accepted, while 99999999999 does not fit in 32
// bits and counts as a failure.
TEST(ArrayExtend, CastToIntAndCast) {
    const Strs texts = {"1", " -2 ", "x", "99999999999"};
    EXPECT_EQ(ArrayExtend::CastToInt(texts), (std::vector<int32_t>{1, -2, 0, 0}));
    EXPECT_EQ(ArrayExtend::CastToInt(texts, 7), (std::vector<int32_t>{1, -2, 7, 7}));
    EXPECT_EQ(ArrayExtend::CastToInt(std::optional<Strs>()), std::nullopt);
    const std::vector<corelib::Value> values = {corelib::Value(3.0), corelib::Value("4"), corelib::Value("no"),
                                                corelib::Value()};
    EXPECT_EQ(ArrayExtend::Cast<int32_t>(values), (std::vector<int32_t>{3, 4, 0, 0}));
    EXPECT_EQ(ArrayExtend::Cast<int32_t>(values, -1), (std::vector<int32_t>{3, 4, -1, -1}));
}

// An element at index i moves to (i + offset) mod length, so a positive offset shifts to the
// right: with 1, the last element comes to the front. The remainder must be made non-negative, and
// INT_MIN cannot simply be negated to get there.
TEST(ArrayExtend, OffsetIndexRotates) {
    const Strs base = {"a", "b", "c", "d", "e"};
    const struct {
        int offset;
        Strs expect;
    } cases[] = {
        {1, {"e", "a", "b", "c", "d"}},
        {-1, {"b", "c", "d", "e", "a"}},
        {2, {"d", "e", "a", "b", "c"}},
        {0, base},
        {5, base},
        {-5, base},
        {6, {"e", "a", "b", "c", "d"}},
        {INT_MIN, {"d", "e", "a", "b", "c"}},  // -2147483648 mod 5 = 2
        {INT_MAX, {"d", "e", "a", "b", "c"}},  // 2147483647 mod 5 = 2
    };
    for (const auto& c : cases) {
        Strs v = base;
        ArrayExtend::OffsetIndex(v, c.offset);
        EXPECT_EQ(v, c.expect) << c.offset;
    }
    // With a single element every rotation gives the same array.
    Strs one = {"a"};
    ArrayExtend::OffsetIndex(one, 1);
    EXPECT_EQ(one, Strs{"a"});
    std::optional<Strs> none;
    ArrayExtend::OffsetIndex(none, 1);
    EXPECT_FALSE(none.has_value());
}

// A count that runs past the end is cut to what is left. An index outside the array, or a count of
// 0, changes nothing. For index 3 with INT_MAX, adding the two would overflow an int, so the end
// cannot be found by a plain sum.
TEST(ArrayExtend, RemoveAt) {
    const Strs base = {"a", "b", "c", "d"};
    const struct {
        int index, count;
        Strs expect;
    } cases[] = {
        {1, 10, {"a"}}, {1, 2, {"a", "d"}}, {0, 1, {"b", "c", "d"}}, {4, 1, base}, {1, 0, base}, {-1, 1, base},
        {3, INT_MAX, {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, since the call changes the array in place.
        std::optional<Strs> v = base;
        ArrayExtend::RemoveAt(v, c.index, c.count);
        EXPECT_EQ(*v, c.expect) << c.index << "," << c.count;
    }
}

// Size 0 turns an absent array into an empty one, while a negative size does the reverse and makes
// it absent. Growing fills up with default values and shrinking cuts at the end.
TEST(ArrayExtend, ResizeEvenNull) {
    std::optional<Strs> v;
    ArrayExtend::ResizeEvenNull(v, 0);
    ASSERT_TRUE(v.has_value());
    EXPECT_TRUE(v->empty());
    v = Strs{"a", "b"};
    ArrayExtend::ResizeEvenNull(v, 3);
    EXPECT_EQ(*v, (Strs{"a", "b", ""}));
    ArrayExtend::ResizeEvenNull(v, 1);
    EXPECT_EQ(*v, Strs{"a"});
    ArrayExtend::ResizeEvenNull(v, -1);
    EXPECT_FALSE(v.has_value());
}

// Nulls are dropped, and of equal elements only the first stays, in the original order.
TEST(ArrayExtend, TrimSame) {
    auto a = std::make_shared<Named>(Named{"a"});
    auto a2 = std::make_shared<Named>(Named{"a"});
    auto b = std::make_shared<Named>(Named{"b"});
    std::optional<std::vector<std::shared_ptr<Named>>> v = std::vector<std::shared_ptr<Named>>{a, nullptr, b, a2, nullptr};
    ArrayExtend::TrimSame(v);
    ASSERT_EQ(v->size(), 2u);
    // Shared pointers compare by address, so this shows that the first object was kept and not its
    // equal a2.
    EXPECT_EQ((*v)[0], a);
    EXPECT_EQ((*v)[1], b);

    std::vector<int> distinct = {3, 1, 2};
    const int* data = distinct.data();
    ArrayExtend::TrimSame(distinct);
    EXPECT_EQ(distinct, (std::vector<int>{3, 1, 2}));
    // The same buffer address means that an array without repeats is left where it is and not
    // rebuilt.
    EXPECT_EQ(distinct.data(), data);

    std::vector<int> repeats = {1, 2, 1, 3, 2};
    ArrayExtend::TrimSame(repeats);
    EXPECT_EQ(repeats, (std::vector<int>{1, 2, 3}));
}

// For an absent array the callback is not called at all, so the text stays as it was.
TEST(ArrayExtend, ForEachInOrder) {
    std::string seen;
    ArrayExtend::ForEach(Strs{"x", "y", "z"}, [&](const std::string& s) { seen += s; });
    EXPECT_EQ(seen, "xyz");
    const Strs* none = nullptr;
    ArrayExtend::ForEach(none, [&](const std::string&) { seen += "!"; });
    EXPECT_EQ(seen, "xyz");
}

}  // namespace
