/*
 * Checks the link between engine classes and the runtime type registry. Spawner registers its
 * fields and methods by name, and the tests then reach them without its C++ type: Instantiate
 * copies the registered fields, SendMessage and Invoke call methods by their text name, and
 * components are added or looked up by type or class name. The last test wraps an object reference
 * in a generic value, which must notice when the object is destroyed. A type has to be registered
 * before it can be found by name.
 */
#include "engine/engine_fixture.h"

namespace torvex::test {

// Registered at namespace scope: the registry keys on the class.
class Spawner : public ScriptComponent {
public:
    int mCount = 0;
    std::string mLabel;
    Ref<SceneObject> target;
    int scratch = 0;  // not registered: not copied
    std::vector<std::string> calls;

    void Ping() { calls.push_back("Ping"); }
    void Answer(std::string text) { calls.push_back("Answer:" + text); }

    // Registration runs once, on the first call, and later calls return the same type. Spawner has
    // no CopyFieldsFrom of its own, so this list decides what a copy receives: a new member is
    // dropped from copies until it is added here. Visibility does not matter for that, as the
    // private mLabel is copied as well.
    static const corelib::Type& StaticType() {
        static const corelib::Type& t = corelib::Type::Register<Spawner>("Vask.Test.Spawner", "VaskTests")
                                            .Base<ScriptComponent>()
                                            .Field("mCount", &Spawner::mCount)
                                            .Field("mLabel", &Spawner::mLabel, corelib::Visibility::Private)
                                            .Field("target", &Spawner::target)
                                            .Method("Ping", &Spawner::Ping)
                                            .Method("Answer", &Spawner::Answer)
                                            .Done();
        return t;
    }
};

namespace {

using Reflection = EngineTest;

TEST_F(Reflection, EngineClassesAreFoundByName) {
    // Pairs a class name with the flag it must carry. Derived classes such as RectTransform carry
    // the general Component flag too.
    struct Row {
        const char* name;
        corelib::TypeFlags flag;
    };
    for (Row r : {Row{"Torvex.Object", corelib::TypeFlags::EngineObject},
                  Row{"Torvex.SceneObject", corelib::TypeFlags::SceneObject},
                  Row{"Torvex.Component", corelib::TypeFlags::Component},
                  Row{"Torvex.Behaviour", corelib::TypeFlags::Component},
                  Row{"Torvex.ScriptComponent", corelib::TypeFlags::Component},
                  Row{"Torvex.Transform", corelib::TypeFlags::Component},
                  Row{"Torvex.RectTransform", corelib::TypeFlags::Component}}) {
        const corelib::Type* t = corelib::Type::Find(r.name);
        // Stops the test here, since the checks below dereference the pointer.
        ASSERT_NE(t, nullptr) << r.name;
        EXPECT_TRUE(t->Has(r.flag)) << r.name;
        EXPECT_TRUE(t->IsEngineObject()) << r.name;
    }
    EXPECT_TRUE(RectTransform::StaticType().IsSubclassOf(Transform::StaticType()));
}

TEST_F(Reflection, RegisteredFieldsAreCopiedAndRemapped) {
    auto tmpl = SceneObject::Create("tmpl");
    auto child = SceneObject::Create("child");
    child->transform()->SetParent(tmpl->transform());
    auto s = tmpl->AddComponent<Spawner>();
    s->mCount = 4;
    s->mLabel = "boss";
    s->target = child;
    s->scratch = 9;
    auto copy = Instantiate(tmpl);
    auto cs = copy->GetComponent<Spawner>();
    EXPECT_EQ(cs->mCount, 4);
    EXPECT_EQ(cs->mLabel, "boss");
    // The template held 9. The copy shows the member's initial value because scratch is not
    // registered.
    EXPECT_EQ(cs->scratch, 0);
    // A registered reference is redirected like a hand-copied one: it points at the child of the
    // copy, not at the template's child.
    EXPECT_TRUE(cs->target == Ref<SceneObject>(copy->transform()->GetChild(0)->sceneObject()));
    EXPECT_EQ(cs->GetType(), &Spawner::StaticType());
}

TEST_F(Reflection, MessagesAndInvokesReachReflectedMethods) {
    auto o = SceneObject::Create("LuaSDK");
    auto s = o->AddComponent<Spawner>();
    EXPECT_TRUE(s->HasMethod("Ping"));
    // The receiver is addressed by object name and the method by its registered name, with the
    // text passed on as its argument.
    Player::SendMessage("LuaSDK", "Answer", "ok");
    s->Invoke("Ping", 0.0f);
    // Gives the invoked method a frame to run in before the calls are compared, with the message
    // expected first.
    Frame();
    EXPECT_EQ(s->calls, (std::vector<std::string>{"Answer:ok", "Ping"}));
}

TEST_F(Reflection, ComponentsByTypeAndName) {
    auto o = SceneObject::Create("o");
    (void)SceneObject::Create("seed")->AddComponent<Spawner>();  // makes the factory known
    Ref<Component> added = o->AddComponent(Spawner::StaticType());
    EXPECT_TRUE(added.As<Spawner>() != nullptr);
    // The same component answers to its short name, its full name and the name of a base class.
    EXPECT_TRUE(o->GetComponent("Spawner") == added);
    EXPECT_TRUE(o->GetComponent("Vask.Test.Spawner") == added);
    EXPECT_TRUE(o->GetComponent("Torvex.ScriptComponent") == added);
    EXPECT_TRUE(o->GetComponent("NoSuchClass") == nullptr);
    // A registered type is not enough: it must be a component type, and SceneObject is not one.
    EXPECT_THROW(o->AddComponent(SceneObject::StaticType()), corelib::ArgumentException);
}

TEST_F(Reflection, RefBoxesAsAWeakEngineObject) {
    auto o = SceneObject::Create("o");
    corelib::Value v = corelib::ValueTraits<Ref<SceneObject>>::To(o);
    EXPECT_EQ(v.Kind(), corelib::ValueKind::EngineObject);
    EXPECT_TRUE(v.As<Ref<SceneObject>>() == o);
    DestroyImmediate(o);
    // The value does not keep the object alive. Once the object is destroyed it reports itself as
    // empty, and reading it gives a null reference.
    EXPECT_TRUE(v.IsNone());
    EXPECT_TRUE(v.As<Ref<SceneObject>>() == nullptr);
}

}  // namespace
}  // namespace torvex::test
