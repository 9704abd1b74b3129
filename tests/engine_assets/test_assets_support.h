/*
 * Supplies the asset tests with a reflected component and file helpers. Holder's type is built on
 * first request, with RefValue and RefField turning its references into reflected values and back.
 * RegisterTestClasses then makes it known to ObjectTemplate, which has to happen before a template
 * naming Test.Holder is loaded. TempDir gives a running test its own folder, and ReadAll and
 * WriteAll move whole files.
 */
#pragma once
// Shared pieces of the asset tests: a component with registered fields for templates, and
// temporary folders.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/corelib/Type.h"
#include "platform/engine/Log.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/assets/AudioClip.h"
#include "platform/engine/assets/ObjectTemplate.h"
#include "platform/engine/assets/Texture.h"

namespace assets_test {

using namespace torvex;

// A component with a field of each kind templates set.
class Holder : public ScriptComponent {
public:
    float speed = 0.0f;
    int count = 0;
    std::string label;
    Ref<torvex::Object> target;
    Ref<torvex::Object> buddy;
    Ref<Texture2D> icon;
    Ref<AudioClip> sound;
    // Left out of both the registered fields and CopyFieldsFrom, so a copy starts at zero and
    // counts its own Awake calls.
    int awakeCount = 0;

    void Awake() override { ++awakeCount; }

    // target and buddy may point into the tree being cloned, so they go through the map; a plain
    // assignment would leave the clone pointing at the source's objects. icon and sound are
    // assets, which the copy shares.
    void CopyFieldsFrom(const Component& source, const CloneMap& map) override {
        ScriptComponent::CopyFieldsFrom(source, map);
        const auto& s = static_cast<const Holder&>(source);
        speed = s.speed;
        count = s.count;
        label = s.label;
        target = map.Remap(s.target);
        buddy = map.Remap(s.buddy);
        icon = s.icon;
        sound = s.sound;
    }

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
};

// An empty reference gives an empty Value. Otherwise weak_from_this recovers the shared pointer
// that already owns the object instead of starting a second owner.
inline corelib::Value RefValue(const Ref<torvex::Object>& r) {
    return r ? corelib::Value::FromObject(r.Get()->weak_from_this().lock()) : corelib::Value();
}

template <typename T>
void RefField(corelib::TypeBuilder<Holder>& b, const char* name, Ref<T> Holder::*member, const corelib::Type& type) {
    b.Field(
        name, type, false, [member](const corelib::Value& t) { return RefValue(Ref<torvex::Object>(t.As<std::shared_ptr<Holder>>().get()->*member)); },
        [member](corelib::Value& t, const corelib::Value& v) {
            auto self = t.As<std::shared_ptr<Holder>>();
            // The cast gives null for no object or one of another kind, and the member is then
            // cleared.
            auto o = std::dynamic_pointer_cast<torvex::Object>(v.RawObject());
            self.get()->*member = o ? Ref<torvex::Object>(o.get()).template As<T>() : Ref<T>();
        });
}

inline const corelib::Type& Holder::StaticType() {
    // The lambda initialises a local static, so registration runs once however often the type is
    // asked for.
    static const corelib::Type& t = [] () -> const corelib::Type& {
        auto b = corelib::Type::Register<Holder>("Test.Holder", "Test");
        b.Flags(corelib::TypeFlags::Component | corelib::TypeFlags::EngineObject);
        b.Field("speed", &Holder::speed).Field("count", &Holder::count).Field("label", &Holder::label);
        RefField<torvex::Object>(b, "target", &Holder::target, corelib::Type::ObjectType());
        RefField<torvex::Object>(b, "buddy", &Holder::buddy, corelib::Type::ObjectType());
        RefField<Texture2D>(b, "icon", &Holder::icon, Texture2D::StaticType());
        RefField<AudioClip>(b, "sound", &Holder::sound, AudioClip::StaticType());
        return b.Done();
    }();
    return t;
}

inline void RegisterTestClasses() {
    ObjectTemplate::RegisterComponent(Holder::StaticType(), ComponentClassOf<Holder>());
}

// A fresh folder under the build tree, removed at the end of the test.
class TempDir {
public:
    // Must be built while a test is running, since current_test_info is null otherwise. The folder
    // name joins suite and test, so a test should hold a single TempDir: a second one would empty
    // the first one's folder.
    TempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::path(VASK_BINARY_DIR) / "tmp_engine_assets" /
                (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& n) const { return path_ / n; }

private:
    std::filesystem::path path_;
};

inline std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces earlier contents, and the stream closes on return, so a read straight after sees the
// whole file.
inline void WriteAll(const std::filesystem::path& p, const std::vector<std::uint8_t>& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline std::string DataDir() { return std::string(VASK_TEST_DATA) + "/engine_assets"; }

}  // namespace assets_test
