// Registration and construction of the small asset classes.
#include "platform/corelib/Exceptions.h"
#include "platform/engine/assets/AnimationController.h"
#include "platform/engine/assets/AssetTypes.h"
#include "platform/engine/assets/DataObject.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/assets/VideoClip.h"

namespace torvex {

// The local static makes the registration happen once, on the first call.
const corelib::Type& Font::StaticType() {
    static const corelib::Type& t = RegisterAssetType<Font>("Torvex.Font").Done();
    return t;
}

Font::Font(std::string name, std::vector<std::uint8_t> data, int fontSize)
    : Object(std::move(name)), data_(std::move(data)), fontSize_(fontSize) {}

Ref<Font> Font::Create(std::string name, std::vector<std::uint8_t> data, int fontSize) {
    return New<Font>(std::move(name), std::move(data), fontSize);
}

const corelib::Type& VideoClip::StaticType() {
    static const corelib::Type& t = RegisterAssetType<VideoClip>("Torvex.VideoClip").Done();
    return t;
}

VideoClip::VideoClip(std::string name, std::uint64_t frameCount, double frameRate, int width, int height)
    : Object(std::move(name)), frames_(frameCount), rate_(frameRate), width_(width), height_(height) {
    // Written as a negated comparison so that NaN is refused too; `frameRate <= 0` would let it
    // through.
    if (!(frameRate > 0)) throw corelib::ArgumentOutOfRangeException("frameRate", "The frame rate must be positive.");
}

Ref<VideoClip> VideoClip::Create(std::string name, std::uint64_t frameCount, double frameRate, int width, int height) {
    return New<VideoClip>(std::move(name), frameCount, frameRate, width, height);
}

const corelib::Type& AnimationController::StaticType() {
    static const corelib::Type& t = RegisterAssetType<AnimationController>("Torvex.AnimationController").Done();
    return t;
}

AnimationController::AnimationController(std::string name, std::vector<std::string> states)
    : Object(std::move(name)), states_(std::move(states)) {}

Ref<AnimationController> AnimationController::Create(std::string name, std::vector<std::string> states) {
    return New<AnimationController>(std::move(name), std::move(states));
}

namespace {
// `type` is not owned and is compared by address, so the registered type object has to outlive the
// list.
struct DataFactory {
    const corelib::Type* type;
    std::function<std::shared_ptr<DataObject>()> make;
};
// Built on first use, so a registration made during static initialisation finds a constructed
// list.
std::vector<DataFactory>& Factories() {
    static std::vector<DataFactory> f;
    return f;
}
// Full and short names are tested together, so the earliest registration that matches either one
// wins. The pointer leads into the vector and holds only until a new registration makes it grow.
const DataFactory* FindFactory(std::string_view name) {
    for (const auto& f : Factories())
        if (f.type->FullName() == name || f.type->Name() == name) return &f;
    return nullptr;
}
}  // namespace

const corelib::Type& DataObject::StaticType() {
    static const corelib::Type& t = RegisterAssetType<DataObject>("Torvex.DataObject").Done();
    return t;
}

// Registering a type again swaps its factory and keeps its place in the list, so there is one
// entry per type.
void DataObject::RegisterFactory(const corelib::Type& type, std::function<std::shared_ptr<DataObject>()> make) {
    if (!StaticType().IsAssignableFrom(&type))
        throw corelib::ArgumentException("Type " + type.FullName() + " is not a data object class.", "type");
    for (auto& f : Factories())
        if (f.type == &type) {
            f.make = std::move(make);
            return;
        }
    Factories().push_back({&type, std::move(make)});
}

const corelib::Type* DataObject::FindClass(std::string_view typeName) {
    const DataFactory* f = FindFactory(typeName);
    return f ? f->type : nullptr;
}

// The result is neither in the object table nor has OnCreated run; CreateInstance adds both steps.
// An unknown name gives null.
std::shared_ptr<DataObject> DataObject::MakeDetached(std::string_view typeName) {
    const DataFactory* f = FindFactory(typeName);
    return f ? f->make() : nullptr;
}

// The object enters the table before OnCreated, so the callback already runs on a registered
// object. An unknown name gives an empty reference.
Ref<DataObject> DataObject::CreateInstance(std::string_view typeName) {
    auto obj = MakeDetached(typeName);
    if (!obj) return {};
    ObjectTable::Add(obj);
    obj->OnCreated();
    return Ref<DataObject>(obj);
}

}  // namespace torvex
