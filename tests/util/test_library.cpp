// The utility library's registration: the follow components, known by full and short name and
// set from a template before their first instance exists.

#include <gtest/gtest.h>

#include "platform/engine/ComponentClasses.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/ObjectTemplate.h"
#include "util/FollowComponents.h"
#include "util/UtilLibrary.h"

namespace vask::util {
namespace {

// A component class is found under its full or short name and must be the same registered entry,
// and a template can name it either way.
TEST(UtilLibrary, FollowComponentsByFullAndShortNameAndFromTemplates) {
    // Declared first among the test's locals, so it is destroyed last, after the template root and
    // the component pointers.
    torvex::Player player;
    UtilLibrary::Register();
    for (const char* name : {"BindPosition", "BindLocalPosition", "LockEulerAngles"}) {
        const std::string full = std::string("Vask.Util.") + name;
        const torvex::ComponentClasses::Entry* e = torvex::ComponentClasses::Find(full);
        // A hard assertion, because e is dereferenced a few lines below.
        ASSERT_TRUE(e) << name;
        // Compares pointers: the short name has to lead to the very same entry, not to a second
        // one with equal contents.
        EXPECT_EQ(torvex::ComponentClasses::Find(name), e) << name;
        auto go = torvex::SceneObject::Create(name);
        go->SetActive(false);
        auto made = go->AddComponent(*e->type);
        ASSERT_TRUE(made) << name;
        EXPECT_EQ(go->GetComponent(full), made) << name;
    }
    auto root = torvex::ObjectTemplate::Build(R"(vask-template 1
object 1 "Follower"
  component 2 "BindLocalPosition"
    dev = (1, 2, 3)
  end
  component 3 "Vask.Util.LockEulerAngles"
    eulerAngles = (0, 90, 0)
  end
end
)",
                                              nullptr);
    ASSERT_TRUE(root);
    // The template names this component by its short name and the next by its full name, so both
    // lookups run while values are being set.
    auto follow = root->GetComponent<BindLocalPosition>();
    ASSERT_TRUE(follow);
    EXPECT_EQ(follow->dev, (torvex::Vec3{1, 2, 3}));
    auto lock = root->GetComponent<LockEulerAngles>();
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->eulerAngles, (torvex::Vec3{0, 90, 0}));
}

}  // namespace
}  // namespace vask::util
