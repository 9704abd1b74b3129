#pragma once
// Serialised data objects: engine objects of a registered class whose registered fields are
// stored by name. Subclasses register their type (with Base<DataObject>()) and their fields;
// bundles restore them through that registration and then call OnLoaded.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/corelib/Type.h"
#include "platform/engine/Object.h"

namespace torvex {

class DataObject : public Object {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // An empty instance of T, made at run time.
    template <typename T>
    static Ref<T> CreateInstance() {
        auto r = New<T>();
        r->OnCreated();
        return r;
    }
    // An empty instance of the class registered under `typeName` (full or short name, see
    // RegisterClass); none when there is no such class.
    static Ref<DataObject> CreateInstance(std::string_view typeName);
    // Makes T (a DataObject subclass with a run-time type and a constructor without arguments)
    // restorable by type name.
    template <typename T>
    static void RegisterClass() {
        RegisterFactory(corelib::Type::Of<T>(), [] { return std::static_pointer_cast<DataObject>(std::make_shared<T>()); });
    }
    static void RegisterFactory(const corelib::Type& type, std::function<std::shared_ptr<DataObject>()> make);
    // A fresh object of the class registered under `typeName`, not yet in the object table
    // (for restoring stored ones); nullptr when there is no such class.
    static std::shared_ptr<DataObject> MakeDetached(std::string_view typeName);
    // The registered class of that name, or nullptr.
    static const corelib::Type* FindClass(std::string_view typeName);

    DataObject() = default;

    // Called once an instance was made at run time, and after a stored one was restored.
    virtual void OnCreated() {}
    virtual void OnLoaded() {}
};

}  // namespace torvex
