/*
 * Runs static methods through the class library's reflection and turns failures into an empty
 * value; the overload taking a type name only resolves the name and leaves the call, the catch and
 * the logging to the overload taking a type.
 */
#include "util/ReflectHelper.h"

#include "util/TypeUtil.h"
#include "util/VLogger.h"

namespace vask::reflection {

corelib::Value ReflectHelper::CallStatic(const corelib::Type* type, std::string_view methodName,
                                         std::span<const corelib::Value> args) {
    // Tested before the try block, so an absent type is answered without a log entry.
    if (!type) return {};
    try {
        // The empty Value fills the place of the instance, since a static call has none.
        return type->InvokeMethod(methodName,
                                  corelib::BindingFlags::Static | corelib::BindingFlags::Public |
                                      corelib::BindingFlags::NonPublic,
                                  corelib::Value(), args);
    } catch (const std::exception& e) {
        util::VLogger::LogError(util::VLogger::FailureText(e));
        return {};
    }
}

corelib::Value ReflectHelper::CallStatic(std::string_view typeName, std::string_view methodName,
                                         std::span<const corelib::Value> args) {
    return CallStatic(util::TypeUtil::FindFromFramework(typeName), methodName, args);
}

const corelib::FieldInfo* ReflectionExtensions::GetTypeField(const corelib::Type* type, std::string_view name) {
    if (!type) return nullptr;
    return type->GetField(name, corelib::BindingFlags::All);
}

}  // namespace vask::reflection
