/*
 * Runs the weak set and the weak dictionary on engine objects, which can be destroyed explicitly
 * while the test still has a variable for them. A destroyed object stops being found at once, but
 * its entry stays counted until a walk, a snapshot or growth purges it. The tests therefore
 * compare Count before and after those operations.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/SceneObject.h"
#include "util/WeakHashSet.h"
#include "util/WeakKeyDictionary.h"

using torvex::Ref;
using torvex::SceneObject;
using vask::collections::WeakHashSet;
using vask::collections::WeakKeyDictionary;

namespace {

TEST(WeakCollectionsEngine, DestroyedObjectIsDeadAtOnce) {
    WeakHashSet<SceneObject> set;
    Ref<SceneObject> a = SceneObject::Create("a"), b = SceneObject::Create("b"), c = SceneObject::Create("c");
    EXPECT_TRUE(set.Add(a));
    EXPECT_TRUE(set.Add(b));
    EXPECT_TRUE(set.Add(c));
    EXPECT_FALSE(set.Add(b));
    torvex::DestroyImmediate(b);
    EXPECT_FALSE(set.Contains(b));
    try {
        set.Remove(b);
        ADD_FAILURE() << "no error";
    } catch (const corelib::ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "item");
    }
    EXPECT_THROW(set.Add(b), corelib::ArgumentNullException);
    // Still 3: the failed lookups did not purge b. The walk below skips it and drops its entry,
    // which brings Count to 2.
    EXPECT_EQ(set.Count(), 3);
    std::vector<std::string> names;
    for (const auto& o : set) names.push_back(o->name());
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(set.Count(), 2);
    torvex::DestroyImmediate(a);
    torvex::DestroyImmediate(c);
}

TEST(WeakCollectionsEngine, GrowthPurgesDestroyedObjects) {
    WeakHashSet<SceneObject> set;
    std::vector<Ref<SceneObject>> objs;
    for (int i = 0; i < 7; ++i) {
        objs.push_back(SceneObject::Create("o" + std::to_string(i)));
        set.Add(objs.back());
    }
    ASSERT_EQ(set.BucketCount(), 7);
    for (int i = 0; i < 4; ++i) torvex::DestroyImmediate(objs[static_cast<size_t>(i)]);
    Ref<SceneObject> extra = SceneObject::Create("extra");
    // The eighth member meets a full table of 7. Purging the 4 destroyed objects leaves 3, so the
    // new one fits as the fourth and the bucket count need not grow.
    EXPECT_TRUE(set.Add(extra));
    EXPECT_EQ(set.BucketCount(), 7);
    EXPECT_EQ(set.Count(), 4);
    // RemoveWhere hands a destroyed object over as it is.
    torvex::DestroyImmediate(objs[5]);
    int destroyed = 0;
    // Of the 4 members (objects 4, 5, 6 and extra) just number 5 is destroyed, so one entry goes
    // and 3 remain.
    EXPECT_EQ(set.RemoveWhere([&](const std::shared_ptr<SceneObject>& o) {
        const bool gone = !o || !o->IsAlive();
        destroyed += gone ? 1 : 0;
        return gone;
    }),
              1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(set.Count(), 3);
    for (auto& o : objs) torvex::DestroyImmediate(o);
    torvex::DestroyImmediate(extra);
}

TEST(WeakCollectionsEngine, DictionaryOfTextureIds) {
    WeakKeyDictionary<SceneObject, int> ids(64);
    Ref<SceneObject> a = SceneObject::Create("a"), b = SceneObject::Create("b");
    ids.Set(a, 11);
    ids.Set(b, 22);
    EXPECT_EQ(ids[a], 11);
    torvex::DestroyImmediate(a);
    // Reading a dead key gives the default int and adds no entry; both old entries stay counted
    // until Keys() purges the dead one.
    EXPECT_EQ(ids[a], 0);
    EXPECT_FALSE(ids.ContainsKey(a));
    EXPECT_EQ(ids.Count(), 2);
    const auto keys = ids.Keys();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]->name(), "b");
    EXPECT_EQ(ids.Count(), 1);
    torvex::DestroyImmediate(b);
    EXPECT_TRUE(ids.Values().empty());
    EXPECT_EQ(ids.Count(), 0);
}

}  // namespace
