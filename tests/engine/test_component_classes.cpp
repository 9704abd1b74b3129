// Component classes registered by ComponentClasses::Register: known before their first instance
// to the by-type factory, to templates and to name lookups, full names before short ones.

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "platform/engine/ComponentClasses.h"
#include "platform/engine/assets/ObjectTemplate.h"

namespace torvex::test {
namespace {

// Full name "Probe.Sensor", short "Sensor", one serialized field.
class Sensor : public ScriptComponent {
public:
    static const corelib::Type& StaticType() {
        static const corelib::Type& t = corelib::Type::Register<Sensor>("Probe.Sensor", "ProbeModule")
                                            .Base<ScriptComponent>()
                                            .Field("range", &Sensor::range)
                                            .Done();
        return t;
    }
    float range = 1.0f;
};

// Full name "Sensor": a full-name lookup of "Sensor" finds it before Probe.Sensor's short name.
class PlainSensor : public ScriptComponent {
public:
    static const corelib::Type& StaticType() {
        static const corelib::Type& t =
            corelib::Type::Register<PlainSensor>("Sensor", "ProbeModule").Base<ScriptComponent>().Done();
        return t;
    }
};

// Registered under a Lua-visible name of its own.
class Radar : public Sensor {
public:
    static const corelib::Type& StaticType() {
        static const corelib::Type& t =
            corelib::Type::Register<Radar>("Probe.Radar", "ProbeModule").Base<Sensor>().Done();
        return t;
    }
};

// Has no run-time type of its own (only ScriptComponent's).
class Untyped : public ScriptComponent {};

class ComponentClassesTest : public EngineTest {};

TEST_F(ComponentClassesTest, KnownToFactoryNamesAndTemplatesBeforeTheFirstInstance) {
    const corelib::Type& sensor = ComponentClasses::Register<Sensor>();
    auto go = SceneObject::Create("go");
    // No Sensor was ever made in this process: the factory knows the class by its type alone.
    Ref<Component> made = go->AddComponent(sensor);
    ASSERT_TRUE(made);
    EXPECT_TRUE(dynamic_cast<Sensor*>(made.Get()));
    EXPECT_EQ(made->GetType(), &sensor);
    EXPECT_EQ(go->GetComponent("Probe.Sensor"), made);
    ASSERT_TRUE(ComponentClasses::Find("Probe.Sensor"));
    EXPECT_EQ(ComponentClasses::Find("Probe.Sensor")->luaName, "Sensor");

    auto tmpl = ObjectTemplate::Build("vask-template 1\nobject 1 \"T\"\n  component 2 \"Probe.Sensor\"\n    range = 4.5\n"
                                      "  end\nend\n",
                                      nullptr);
    ASSERT_TRUE(tmpl);
    auto fromTemplate = tmpl->GetComponent<Sensor>();
    ASSERT_TRUE(fromTemplate);
    EXPECT_FLOAT_EQ(fromTemplate->range, 4.5f);
}

TEST_F(ComponentClassesTest, FullNameFirstThenShortNameEverywhere) {
    const corelib::Type& sensor = ComponentClasses::Register<Sensor>();
    const corelib::Type& plain = ComponentClasses::Register<PlainSensor>();
    const corelib::Type& radar = ComponentClasses::Register<Radar>("RadarDish");
    auto go = SceneObject::Create("go");
    go->AddComponent(sensor);
    go->AddComponent(plain);
    go->AddComponent(radar);

    struct Case {
        const char* name;
        const corelib::Type* want;
    };
    for (const Case& c : {Case{"Sensor", &plain}, Case{"Probe.Sensor", &sensor}, Case{"RadarDish", &radar},
                          Case{"Probe.Radar", &radar}}) {
        const ComponentClasses::Entry* e = ComponentClasses::Find(c.name);
        ASSERT_TRUE(e) << c.name;
        EXPECT_EQ(e->type, c.want) << c.name;
        Ref<Component> found = go->GetComponent(c.name);
        ASSERT_TRUE(found) << c.name;
        EXPECT_TRUE(c.want->IsInstanceOfType(*found)) << c.name;
    }
    EXPECT_EQ(go->GetComponent("Sensor")->GetType(), &plain);
    const corelib::Type* byTemplate = nullptr;
    ASSERT_TRUE(ObjectTemplate::FindComponentClass("Sensor", &byTemplate));
    EXPECT_EQ(byTemplate, &plain);
    EXPECT_EQ(ComponentClasses::Find("NoSuchSensor"), nullptr);
}

TEST_F(ComponentClassesTest, RegisteringAgainKeepsOneEntry) {
    ComponentClasses::Register<Sensor>();
    const size_t count = ComponentClasses::All().size();
    ComponentClasses::Register<Sensor>();
    EXPECT_EQ(ComponentClasses::All().size(), count);
}

TEST_F(ComponentClassesTest, AClassWithoutATypeOfItsOwnIsRefused) {
    try {
        ComponentClasses::Register<Untyped>();
        FAIL() << "no error";
    } catch (const corelib::InvalidOperationException& e) {
        EXPECT_NE(std::string(e.what()).find("Torvex.ScriptComponent has no run-time type of its own"),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace torvex::test
