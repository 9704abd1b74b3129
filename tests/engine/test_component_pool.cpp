// The slot pool behind components: aligned, distinct slots across slabs, freed slots taken again,
// safe from several threads; and components of an over-aligned class made through it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "engine_fixture.h"
#include "platform/engine/detail/ComponentPool.h"

namespace torvex::test {
namespace {

using detail::SlotPool;

TEST(SlotPool, SlotsAreAlignedDistinctAndTakenAgainWhenFreed) {
    // From a single byte to a slot larger than 65536 bytes. For 70000 the division in count gives
    // at most 2, so 7 with the 5 added, and the minimum of 30 slots applies.
    struct Case {
        std::size_t size, align;
    } cases[] = {{1, 1}, {24, 8}, {208, 16}, {100, 64}, {70000, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " align " << c.align);
        SlotPool pool(c.size, c.align);
        // Enough slots for several slabs.
        const std::size_t count = std::max<std::size_t>(3 * 65536 / pool.slotSize() + 5, 30);
        std::vector<unsigned char*> slots;
        for (std::size_t i = 0; i < count; ++i) {
            auto* s = static_cast<unsigned char*>(pool.Take());
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(s) % c.align, 0u);
            // Fills the whole slot with the low byte of its index, so an overlap with a neighbour
            // would overwrite that neighbour's pattern. The check below samples at most eight
            // bytes of each slot, spread over its length.
            std::memset(s, static_cast<int>(i & 0xFF), c.size);
            slots.push_back(s);
        }
        // No slot overlaps another: every one still holds its own pattern.
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t b = 0; b < c.size; b += 1 + c.size / 8)
                ASSERT_EQ(slots[i][b], static_cast<unsigned char>(i & 0xFF)) << i;

        std::set<void*> given;
        // Frees every second slot, so the free ones lie between slots still in use.
        for (std::size_t i = 0; i < count; i += 2) {
            pool.Give(slots[i]);
            given.insert(slots[i]);
        }
        std::set<void*> taken;
        for (std::size_t i = 0; i < given.size(); ++i) taken.insert(pool.Take());
        // Taking as many as were given must return exactly those slots. Sets are compared because
        // the order of reuse is left open.
        EXPECT_EQ(taken, given);
    }
}

TEST(SlotPool, ThreadsNeverShareASlot) {
    SlotPool pool(48, 16);
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    // One counter for each thread, written by that thread alone and read after the joins, so no
    // lock is needed.
    std::vector<int> clashes(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&pool, &clashes, t] {
            std::vector<std::uint64_t*> held;
            for (int r = 0; r < kRounds; ++r) {
                auto* s = static_cast<std::uint64_t*>(pool.Take());
                // The thread number goes into the upper 32 bits and the round into the lower ones.
                // Six words of 8 bytes fill the 48-byte slot completely.
                for (int k = 0; k < 6; ++k) s[k] = (static_cast<std::uint64_t>(t) << 32) | static_cast<std::uint32_t>(r);
                held.push_back(s);
                // Holding 16 slots before checking gives other threads time to write into a slot
                // that was wrongly handed out twice.
                if (held.size() == 16) {
                    for (std::uint64_t* h : held)
                        for (int k = 0; k < 6; ++k)
                            if (h[k] >> 32 != static_cast<std::uint64_t>(t)) ++clashes[static_cast<std::size_t>(t)];
                    for (std::uint64_t* h : held) pool.Give(h);
                    held.clear();
                }
            }
            // Returns a last partial batch. With 20000 rounds there is none, as 16 divides it
            // evenly, but another round count could leave some.
            for (std::uint64_t* h : held) pool.Give(h);
        });
    }
    // The threads use pool and clashes by reference, so they must end before the counters are read
    // and the locals go away.
    for (auto& th : threads) th.join();
    EXPECT_EQ(clashes, std::vector<int>(kThreads, 0));
}

// Needs stricter alignment than ordinary allocation promises. The updates counter tells how many
// frames an instance has lived through.
class alignas(64) Wide : public ScriptComponent {
public:
    void Update() override { ++updates; }
    int updates = 0;
    double payload[3] = {};
};

class ComponentPoolTest : public EngineTest {};

TEST_F(ComponentPoolTest, ManyOverAlignedComponentsKeepTheirStateThroughDestroyAndRemake) {
    std::vector<Ref<Wide>> made;
    for (int i = 0; i < 500; ++i) {
        auto w = SceneObject::Create("w" + std::to_string(i))->AddComponent<Wide>();
        w->payload[0] = i;
        made.push_back(w);
    }
    player_->Frame(0.02f);
    // Destroys the objects with even numbers at once, so their slots are free before the next loop
    // makes new components.
    for (int i = 0; i < 500; i += 2) DestroyImmediate(made[static_cast<std::size_t>(i)]->sceneObject());
    for (int i = 0; i < 500; i += 2) {
        auto w = SceneObject::Create("again")->AddComponent<Wide>();
        w->payload[0] = 1000 + i;
        made[static_cast<std::size_t>(i)] = w;
    }
    player_->Frame(0.02f);
    player_->Frame(0.02f);
    for (int i = 0; i < 500; ++i) {
        Wide* w = made[static_cast<std::size_t>(i)].Get();
        ASSERT_NE(w, nullptr) << i;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w) % 64, 0u);
        EXPECT_EQ(w->payload[0], i % 2 ? i : 1000 + i) << i;
        // Odd ones were there for all three frames. Even ones were remade after the first and saw
        // two, so a counter left over from the slot's former owner would show as 3.
        EXPECT_EQ(w->updates, i % 2 ? 3 : 2) << i;
    }
}

}  // namespace
}  // namespace torvex::test
