// Template reader (versions 1 and 2): the text parser, the writer round trip, and building the
// objects with a registered component class that has plain, record, any-value and call-list
// fields; built objects are copied, and their calls run. Seeds: corpus/fuzz_template/.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/Log.h"
#include "platform/engine/Player.h"
#include "platform/engine/PersistentCalls.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/assets/ObjectTemplate.h"
#include "platform/engine/assets/TemplateText.h"

namespace {

// A record class for the template reader to fill. Its next field has the class's own type, so a
// template can nest records inside records.
class Rec : public corelib::Object {
public:
    int n = 0;
    std::string s;
    std::shared_ptr<Rec> next;
    // Registration happens once, on the first call, and later calls return the same type. The
    // strings are the names by which the fields are registered, and the default constructor is
    // registered with them.
    static const corelib::Type& StaticType() {
        static const corelib::Type& t = corelib::Type::Register<Rec>("Fuzz.Rec", "Fuzz")
                                            .Constructor<>()
                                            .Field("n", &Rec::n)
                                            .Field("s", &Rec::s)
                                            .Field("next", &Rec::next)
                                            .Done();
        return t;
    }
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
};

// The component that templates can name, with one field for each shape of value under test:
// number, text, record, any-value and call list.
class Probe : public torvex::ScriptComponent {
public:
    int n = 0;
    float f = 0.0f;
    std::string s;
    std::shared_ptr<Rec> rec;
    corelib::Value any;
    std::shared_ptr<torvex::PersistentCallList> calls;
    // Registered as a method below, which gives a template's call list something to call with an
    // argument.
    void Poke(int v) { n += v; }
    static const corelib::Type& StaticType() {
        static const corelib::Type& t = corelib::Type::Register<Probe>("Fuzz.Probe", "Fuzz")
                                            .Field("n", &Probe::n)
                                            .Field("f", &Probe::f)
                                            .Field("s", &Probe::s)
                                            .Field("rec", &Probe::rec)
                                            .Field("any", &Probe::any)
                                            .Field("calls", &Probe::calls)
                                            .Method("Poke", &Probe::Poke)
                                            .Done();
        return t;
    }
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static torvex::Player* player = [] {
        torvex::EngineLog::SetEcho(false);
        // Registered before the first input is parsed, so that building can find the Probe class.
        torvex::ObjectTemplate::RegisterComponent(Probe::StaticType(), torvex::ComponentClassOf<Probe>());
        return new torvex::Player();
    }();
    (void)player;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        torvex::TemplateDocument doc = torvex::TemplateText::Parse(text);
        std::string written = torvex::TemplateText::Write(doc);
        // Compares the writer's output with itself after one more parse, not with the input, whose
        // layout may differ from what the writer produces.
        if (torvex::TemplateText::Write(torvex::TemplateText::Parse(written)) != written) __builtin_trap();
        // A document marked as a scene takes a different builder; either may give a null root,
        // which is skipped.
        auto root = doc.scene ? torvex::ObjectTemplate::BuildScene(doc, {}) : torvex::ObjectTemplate::Build(doc, {});
        if (root) {
            // The copy is made before any call runs, and calls are invoked on the copy's probes
            // alone, so this exercises call lists that went through Instantiate.
            auto copy = torvex::Instantiate(root);
            for (const auto& p : copy->GetComponentsInChildren<Probe>(true))
                if (p->calls) p->calls->Invoke();
            torvex::DestroyImmediate(copy);
            torvex::DestroyImmediate(root);
        }
    } catch (const corelib::Exception&) {
    }
    // A separate try block, so text that was refused as a whole document is still given to the
    // field parser.
    try {
        torvex::TemplateText::ParseFields(text);
    } catch (const corelib::Exception&) {
    }
    // Runs after each input, whether or not it threw, so log entries and destroyed objects don't
    // pile up over a long session.
    torvex::EngineLog::DrainToMainThread();
    torvex::ObjectTable::ReleaseDestroyed();
    return 0;
}
