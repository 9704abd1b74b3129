/*
 * Pins down how delegates compare, how they follow the life of their target, and how an Event
 * calls a list of them. Equality rests on target plus member, on a function pointer, or on an
 * explicit DelegateKey. Event uses that same equality to remove and deduplicate handlers, so the
 * lambdas here carry keys. A raise returns the result of the last handler it called.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/corelib/Delegate.h"

using namespace corelib;

namespace {

// Its alive flag can turn false while the memory is still held, which lets a test tell a destroyed
// target from a released one. Add and Sub share a signature, so only the member pointer separates
// delegates bound to them.
class Owner : public Object {
public:
    bool IsEngineObject() const noexcept override { return true; }
    bool IsAlive() const noexcept override { return alive; }
    int Add(int v) { return base + v; }
    int Sub(int v) { return base - v; }
    int Peek(int) const { return base; }
    int base = 10;
    bool alive = true;
};

int Square(int v) { return v * v; }
int Negate(int v) { return -v; }

using IntFn = Delegate<int(int)>;

}  // namespace

TEST(Delegate, IdentityIsTargetAndMember) {
    auto a = std::make_shared<Owner>();
    auto b = std::make_shared<Owner>();
    struct Case {
        IntFn x, y;
        bool equal;
    };
    // Both sides of a row are built separately, so equality has to come from identity rather than
    // from a shared delegate. A raw pointer and a shared_ptr to the same owner match. Under key 7
    // the lambdas returning v and v + 1 also match, because the body plays no part; key 8 with the
    // same body does not.
    const Case cases[] = {
        {IntFn::Bind(a, &Owner::Add), IntFn::Bind(a, &Owner::Add), true},
        {IntFn::Bind(a, &Owner::Add), IntFn::Bind(a.get(), &Owner::Add), true},
        {IntFn::Bind(a, &Owner::Add), IntFn::Bind(a, &Owner::Sub), false},
        {IntFn::Bind(a, &Owner::Add), IntFn::Bind(b, &Owner::Add), false},
        {IntFn(&Square), IntFn(&Square), true},
        {IntFn(&Square), IntFn(&Negate), false},
        {IntFn(), IntFn(nullptr), true},
        {IntFn(), IntFn(&Square), false},
        {IntFn::Keyed([](int v) { return v; }, DelegateKey::Of(a.get(), 7)),
         IntFn::Keyed([](int v) { return v + 1; }, DelegateKey::Of(a.get(), 7)), true},
        {IntFn::Keyed([](int v) { return v; }, DelegateKey::Of(a.get(), 7)),
         IntFn::Keyed([](int v) { return v; }, DelegateKey::Of(a.get(), 8)), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].x == cases[i].y, cases[i].equal);
        if (cases[i].equal) {
            // Equal delegates must hash alike, or a hash container would miss them. Unequal ones
            // may collide, so nothing is checked for them.
            EXPECT_EQ(cases[i].x.Hash(), cases[i].y.Hash());
        }
    }
    EXPECT_TRUE(IntFn() == nullptr);
    EXPECT_EQ(IntFn::Bind(a, &Owner::Peek)(0), 10);
    EXPECT_EQ(IntFn::Bind(a, &Owner::Add).Target(), a);
    EXPECT_THROW(IntFn::Bind(std::shared_ptr<Owner>(), &Owner::Add), ArgumentNullException);
}

TEST(Delegate, Availability) {
    auto owner = std::make_shared<Owner>();
    IntFn bound = IntFn::Bind(owner, &Owner::Add);
    // The key names no target here, so the third argument alone ties this delegate's availability
    // to owner.
    IntFn keyed = IntFn::Keyed([](int v) { return v; }, DelegateKey::Of(nullptr, 1), owner);

    EXPECT_FALSE(IntFn().IsAvailable());
    EXPECT_TRUE(IntFn(&Square).IsAvailable());
    EXPECT_TRUE(IntFn(&Square).IsStatic());
    EXPECT_TRUE(IntFn::Keyed([](int v) { return v; }, DelegateKey::Of(nullptr, 2)).IsAvailable());
    EXPECT_TRUE(bound.IsAvailable());
    EXPECT_TRUE(keyed.IsAvailable());
    EXPECT_FALSE(bound.IsStatic());
    EXPECT_EQ(owner.use_count(), 1);  // delegates hold their owner weakly

    owner->alive = false;  // destroyed: not available, still callable while in memory
    EXPECT_FALSE(bound.IsAvailable());
    EXPECT_FALSE(keyed.IsAvailable());
    EXPECT_EQ(bound(1), 11);

    owner.reset();  // gone
    EXPECT_FALSE(bound.IsAvailable());
    EXPECT_EQ(bound.Target(), nullptr);
    // With the owner released there is nothing left to call, so the call throws instead of
    // returning a default; an empty delegate throws the same type.
    EXPECT_THROW(bound(1), NullReferenceException);
    EXPECT_THROW(IntFn()(1), NullReferenceException);
}

TEST(Event, RaisesInAddOrderAndReturnsTheLastResult) {
    std::vector<std::string> calls;
    auto a = std::make_shared<Owner>();
    a->base = 100;
    Event<int(int)> ev;
    EXPECT_EQ(ev.Raise(3), 0);  // no handlers: the empty result

    ev.Add(IntFn::Keyed([&](int v) { calls.push_back("first"); return v; }, DelegateKey::Of(nullptr, 1)));
    ev.Add(IntFn(&Square));
    ev += IntFn::Bind(a, &Owner::Add);
    ev.Add(IntFn());  // ignored
    EXPECT_EQ(ev.Count(), 3u);
    // The handlers return 3, 9 and 100 + 3 = 103, and the last one wins. Once the bound handler is
    // removed below, Square's 9 is last.
    EXPECT_EQ(ev.Raise(3), 103);
    EXPECT_EQ(calls, std::vector<std::string>{"first"});

    EXPECT_TRUE(ev.Remove(IntFn::Bind(a, &Owner::Add)));
    EXPECT_EQ(ev.Raise(3), 9);
    EXPECT_FALSE(ev.Remove(IntFn::Bind(a, &Owner::Add)));

    ev.Clear();
    EXPECT_TRUE(ev.Empty());
    EXPECT_EQ(ev.Raise(3), 0);
}

TEST(Event, RemoveTakesTheLastEqualHandlerAndAddUniqueDeduplicates) {
    std::string order;
    // The tag shows which handler ran and the key decides equality, so h('x', 1) can remove a
    // handler that was added under another tag.
    auto h = [&](char tag, int key) {
        return Delegate<void()>::Keyed([&order, tag] { order += tag; }, DelegateKey::Of(nullptr, key));
    };
    Event<void()> ev;
    ev.Add(h('a', 1));
    ev.Add(h('b', 2));
    ev.Add(h('c', 1));  // equal to 'a' by identity
    // The list is a, b, c, and both a and c have key 1. The later one goes, which leaves "ab";
    // removing the first match would give "bc".
    ev.Remove(h('x', 1));
    ev.Raise();
    EXPECT_EQ(order, "ab");

    order.clear();
    // The order goes from a b to b a, then back to a b. The third call moves b onto its own place,
    // so the count stays at two.
    ev.AddUnique(h('a', 1));  // already there: moved to the end
    ev.AddUnique(h('b', 2));
    ev.AddUnique(h('b', 2));
    EXPECT_EQ(ev.Count(), 2u);
    ev.Raise();
    EXPECT_EQ(order, "ab");
    EXPECT_TRUE(ev.Contains(h('?', 2)));
}

TEST(Event, HandlersMayChangeTheListDuringARaise) {
    Event<bool()> ev;
    std::string order;
    auto late = Delegate<bool()>::Keyed([&] { order += "late "; return true; }, DelegateKey::Of(nullptr, 3));
    auto second = Delegate<bool()>::Keyed([&] { order += "second "; return false; }, DelegateKey::Of(nullptr, 2));
    // Captures ev, second and late by reference, so they must outlive the raises. When it returns,
    // the list holds late alone, yet the raise in progress still goes on to second.
    auto first = Delegate<bool()>::Keyed(
        [&] {
            order += "first ";
            ev.Remove(second);
            ev.Add(late);
            ev.Clear();
            ev.Add(late);
            return true;
        },
        DelegateKey::Of(nullptr, 1));
    ev.Add(first);
    ev.Add(second);
    EXPECT_FALSE(ev.Raise());  // the handlers present at the start run; the last answer wins
    EXPECT_EQ(order, "first second ");
    order.clear();
    // This raise starts from the changed list, so late runs alone and its true is the result.
    EXPECT_TRUE(ev.Raise());
    EXPECT_EQ(order, "late ");
}
