#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Type.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/TextAsset.h"
#include "util/ReflectHelper.h"
#include "util/TypeUtil.h"
#include "util/VLogger.h"

using corelib::Type;
using vask::util::TypeUtil;

namespace {

// One type per module; "Dup.Same" lives in two searched modules. The modules load in this
// order: Ostrel.Battle, Game, the engine's (its real classes), Other, Ostrel.Extra, Vask.
struct BattleUnit {};
struct BattleDup {};
struct GameHero {};
struct GameDup {};
struct OtherThing {};
struct ExtraSkill {};
struct FrameworkHelper {
    int32_t mCount = 0;
    static int32_t sTotal;
    static int32_t Twice(int32_t v) { return v * 2; }
    static std::string Secret() { return "hidden"; }
    static int32_t Fail() { throw corelib::InvalidOperationException("broken"); }
};
int32_t FrameworkHelper::sTotal = 0;

const bool kRegistered = [] {
    Type::Register<BattleUnit>("Ostrel.Unit", "Ostrel.Battle").Done();
    Type::Register<BattleDup>("Dup.Same", "Ostrel.Battle").Done();
    Type::Register<GameHero>("Game.Hero", "Game").Done();
    Type::Register<GameDup>("Dup.Same", "Game").Done();
    torvex::RegisterEngineTypes();
    Type::Register<OtherThing>("Other.Thing", "Other").Done();
    Type::Register<ExtraSkill>("Ostrel.Skill", "Ostrel.Extra").Done();
    Type::Register<FrameworkHelper>("Vask.Util.Helper", "Vask")
        .Field("mCount", &FrameworkHelper::mCount, corelib::Visibility::Private)
        .StaticField("sTotal", &FrameworkHelper::sTotal)
        .Method("Twice", &FrameworkHelper::Twice)
        .Method("Secret", &FrameworkHelper::Secret, corelib::Visibility::Private)
        .Method("Fail", &FrameworkHelper::Fail)
        .Done();
    return true;
}();

// The search list is process-wide: each test that reads or changes it starts from the
// start-up walk and leaves it so.
struct FreshSearchList {
    FreshSearchList() { TypeUtil::ResetForTest(); }
    ~FreshSearchList() { TypeUtil::ResetForTest(); }
};

// The late module below registers once per process, in whichever test comes first.
bool gLateRegistered = false;

// `names` with the late module at its end once it is registered.
std::vector<std::string> WithLate(std::vector<std::string> names) {
    if (gLateRegistered) names.push_back("Ostrel.Late");
    return names;
}

std::vector<std::string> ListNames() {
    std::vector<std::string> out;
    for (const auto* m : TypeUtil::ComAssemblies()) out.push_back(m->Name());
    return out;
}

TEST(TypeUtil, SearchListOrderFromLoadedModules) {
    ASSERT_TRUE(kRegistered);
    FreshSearchList fresh;
    EXPECT_EQ(ListNames(), WithLate({"Game", "Torvex", "Ostrel.Battle", "Ostrel.Extra"}));
    EXPECT_EQ(TypeUtil::GetComAssembly(), WithLate({"Vask", "Ostrel.Battle", "Game", "Torvex", "Ostrel.Extra"}));
}

TEST(TypeUtil, GetTypeByName) {
    ASSERT_TRUE(kRegistered);
    FreshSearchList fresh;
    const struct {
        const char* name;
        const Type* expect;  // nullptr: not found
    } cases[] = {
        {"Vask.Util.Helper", &Type::Of<FrameworkHelper>()},     // the framework's own module
        {"Game.Hero", &Type::Of<GameHero>()},                   // searched modules
        {"Torvex.Transform", &torvex::Transform::StaticType()},  // the engine's scene classes
        {"Torvex.SceneObject", &torvex::SceneObject::StaticType()},
        {"Torvex.TextAsset", &torvex::TextAsset::StaticType()},  // and its asset classes
        {"Ostrel.Skill", &Type::Of<ExtraSkill>()},
        {"Dup.Same", &Type::Of<GameDup>()},                     // the game's module comes first
        {"Other.Thing", nullptr},                           // not a searched module
        {"Other.Thing, Other", &Type::Of<OtherThing>()},        // named module
        {"Game.Hero, Other", nullptr},                      // a comma never searches the list
        {"Game.Hero, NoSuchModule", nullptr},
        {"Hero", nullptr},                                  // full names only
        {"", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(TypeUtil::GetType(c.name, false), c.expect) << c.name;
    EXPECT_EQ(TypeUtil::GetType("System.Object"), &Type::ObjectType());  // the class library
}

TEST(TypeUtil, EngineClassesShareOneSearchedModule) {
    ASSERT_TRUE(kRegistered);
    const corelib::Module& engine = torvex::Transform::StaticType().GetModule();
    EXPECT_EQ(engine.Name(), TypeUtil::kEngineModule);
    for (const Type* t : {&torvex::Object::StaticType(), &torvex::Component::StaticType(),
                          &torvex::Behaviour::StaticType(), &torvex::TextAsset::StaticType()})
        EXPECT_EQ(&t->GetModule(), &engine) << t->FullName();
}

// A module that registers after the first lookup is searched by the next one.
struct LateThing {};
void RegisterLate() {
    static const bool once = (Type::Register<LateThing>("Ostrel.LateThing", "Ostrel.Late").Done(), true);
    (void)once;
    gLateRegistered = true;
}
TEST(TypeUtil, ModulesRegisteredLaterAreSearched) {
    ASSERT_TRUE(kRegistered);
    FreshSearchList fresh;
    if (!gLateRegistered) {
        EXPECT_EQ(TypeUtil::GetType("Ostrel.LateThing"), nullptr);
    }
    RegisterLate();
    EXPECT_EQ(TypeUtil::GetType("Ostrel.LateThing"), &Type::Of<LateThing>());
    ASSERT_FALSE(ListNames().empty());
    EXPECT_EQ(ListNames().back(), "Ostrel.Late");
    EXPECT_EQ(TypeUtil::GetComAssembly().back(), "Ostrel.Late");
}

TEST(TypeUtil, ThrowsOnlyWhenAsked) {
    FreshSearchList fresh;
    EXPECT_EQ(TypeUtil::GetType("No.Such", false), nullptr);
    try {
        TypeUtil::GetType("No.Such", true);
        ADD_FAILURE() << "no error";
    } catch (const corelib::TypeLoadException& e) {
        EXPECT_STREQ(e.what(), "TypeUtil.GetType can not find type by name : No.Such");
    }
    EXPECT_NO_THROW(TypeUtil::GetType("Game.Hero", true));
}

struct CapturingLogger : vask::util::IVLogger {
    std::vector<std::string> errors;
    void Log(std::string_view) override {}
    void LogError(std::string_view m) override { errors.emplace_back(m); }
};

TEST(ReflectHelper, CallStaticByTypeAndName) {
    using vask::reflection::ReflectHelper;
    auto logger = std::make_shared<CapturingLogger>();
    vask::util::VLogger::SetLogger(logger);
    const corelib::Value three[] = {corelib::Value(int32_t{3})};
    EXPECT_EQ(ReflectHelper::CallStatic("Vask.Util.Helper", "Twice", three).ToInt32(), 6);
    EXPECT_EQ(ReflectHelper::CallStatic(&Type::Of<FrameworkHelper>(), "Secret").ToStringValue(), "hidden");
    EXPECT_EQ(ReflectHelper::CallStatic("Game.Hero, Game", "Twice", three).IsNone(), true);  // no such method
    ASSERT_EQ(logger->errors.size(), 1u);
    EXPECT_TRUE(ReflectHelper::CallStatic("Vask.Util.Helper", "Fail").IsNone());
    ASSERT_EQ(logger->errors.size(), 2u);
    EXPECT_NE(logger->errors[1].find("broken"), std::string::npos);
    // A type that is not found gives none without a message; so does an absent type.
    EXPECT_TRUE(ReflectHelper::CallStatic("No.Such", "Twice", three).IsNone());
    EXPECT_TRUE(ReflectHelper::CallStatic("Game.Hero", "Twice", three).IsNone());  // not the utility library's
    EXPECT_TRUE(ReflectHelper::CallStatic(static_cast<const Type*>(nullptr), "Twice", three).IsNone());
    EXPECT_EQ(logger->errors.size(), 2u);
    vask::util::VLogger::SetLogger(nullptr);
}

TEST(ReflectionExtensions, GetTypeFieldFindsAnyField) {
    using vask::reflection::ReflectionExtensions;
    const Type& t = Type::Of<FrameworkHelper>();
    ASSERT_NE(ReflectionExtensions::GetTypeField(&t, "mCount"), nullptr);  // private instance field
    ASSERT_NE(ReflectionExtensions::GetTypeField(&t, "sTotal"), nullptr);  // static field
    EXPECT_EQ(ReflectionExtensions::GetTypeField(&t, "nope"), nullptr);
    EXPECT_EQ(ReflectionExtensions::GetTypeField(nullptr, "mCount"), nullptr);
    const auto key = ReflectionExtensions::GetDelegateMethod(corelib::Delegate<int32_t(int32_t)>(&FrameworkHelper::Twice));
    EXPECT_EQ(key, corelib::Delegate<int32_t(int32_t)>(&FrameworkHelper::Twice).Key());
}

// Changes the shared search list: keep it last.
TEST(TypeUtil, AddRemoveAndClearModules) {
    FreshSearchList fresh;
    RegisterLate();
    EXPECT_EQ(TypeUtil::GetType("Other.Thing"), nullptr);
    TypeUtil::AddComAssembly("Other");
    EXPECT_EQ(TypeUtil::GetType("Other.Thing"), &Type::Of<OtherThing>());
    TypeUtil::AddComAssembly("Other");  // already known: nothing
    TypeUtil::AddComAssembly("");
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"Game", "Torvex", "Ostrel.Battle", "Ostrel.Extra", "Ostrel.Late",
                                                     "Other"}));
    EXPECT_EQ(TypeUtil::GetComAssembly().back(), "Other");

    EXPECT_FALSE(TypeUtil::RemoveComAssembly(""));
    EXPECT_FALSE(TypeUtil::RemoveComAssembly("NoSuchModule"));
    EXPECT_FALSE(TypeUtil::RemoveComAssembly("Vask"));  // in the set, never in the list
    EXPECT_TRUE(TypeUtil::RemoveComAssembly("Game"));
    EXPECT_FALSE(TypeUtil::RemoveComAssembly("Game"));
    EXPECT_EQ(TypeUtil::GetType("Game.Hero"), nullptr);
    EXPECT_EQ(TypeUtil::GetType("Dup.Same"), &Type::Of<BattleDup>());

    const std::vector<std::string> names = {"Game", "", "Torvex"};
    TypeUtil::AddComAssembly(names);  // Torvex is known; Game joins again at the end
    EXPECT_EQ(ListNames(),
              (std::vector<std::string>{"Torvex", "Ostrel.Battle", "Ostrel.Extra", "Ostrel.Late", "Other", "Game"}));

    TypeUtil::ClearComAssembly();
    EXPECT_TRUE(TypeUtil::ComAssemblies().empty());
    EXPECT_EQ(TypeUtil::GetComAssembly(), std::vector<std::string>{"Vask"});
    EXPECT_EQ(TypeUtil::GetType("Game.Hero"), nullptr);
    EXPECT_EQ(TypeUtil::GetType("Vask.Util.Helper"), &Type::Of<FrameworkHelper>());
    EXPECT_EQ(TypeUtil::GetType("Game.Hero, Game"), &Type::Of<GameHero>());
}

}  // namespace
