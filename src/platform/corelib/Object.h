#pragma once
// Root of every reflection-visible object: engine objects (torvex::Object derives from it), plain
// system objects that cross into Lua or reflection, and script handles.

#include <memory>
#include <string>

namespace corelib {

class Type;

class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;

    // The run-time type, when the class registered one; nullptr otherwise.
    virtual const Type* GetType() const noexcept { return nullptr; }
    // Default text form.
    virtual std::string ToString() const;
    // False once the object is gone for its users (an engine object after destruction).
    virtual bool IsAlive() const noexcept { return true; }
    // True for engine objects: held weakly, dead once destroyed.
    virtual bool IsEngineObject() const noexcept { return false; }

protected:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
};

}  // namespace corelib
