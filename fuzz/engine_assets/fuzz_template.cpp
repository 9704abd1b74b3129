// Template reader: the text parser, the writer round trip, and building the objects with a
// registered component class.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/Log.h"
#include "platform/engine/Player.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/assets/ObjectTemplate.h"
#include "platform/engine/assets/TemplateText.h"

namespace {

class Probe : public torvex::ScriptComponent {
public:
    int n = 0;
    float f = 0.0f;
    std::string s;
    static const corelib::Type& StaticType() {
        static const corelib::Type& t = corelib::Type::Register<Probe>("Fuzz.Probe", "Fuzz")
                                            .Field("n", &Probe::n)
                                            .Field("f", &Probe::f)
                                            .Field("s", &Probe::s)
                                            .Done();
        return t;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static torvex::Player* player = [] {
        torvex::EngineLog::SetEcho(false);
        torvex::ObjectTemplate::RegisterComponent(Probe::StaticType(), torvex::ComponentClassOf<Probe>());
        return new torvex::Player();
    }();
    (void)player;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        torvex::TemplateDocument doc = torvex::TemplateText::Parse(text);
        std::string written = torvex::TemplateText::Write(doc);
        if (torvex::TemplateText::Write(torvex::TemplateText::Parse(written)) != written) __builtin_trap();
        auto root = torvex::ObjectTemplate::Build(doc, {});
        if (root) torvex::DestroyImmediate(root);
    } catch (const corelib::Exception&) {
    }
    try {
        torvex::TemplateText::ParseFields(text);
    } catch (const corelib::Exception&) {
    }
    torvex::EngineLog::DrainToMainThread();
    torvex::ObjectTable::ReleaseDestroyed();
    return 0;
}
