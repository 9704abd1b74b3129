#pragma once
// The members of the engine classes that scripts reach by name through reflection: the public
// members of the scene object, component, behaviour and transform classes, and of the time,
// application and screen services. EngineTypes.cpp adds them while it registers each type.

#include "platform/corelib/Type.h"

namespace torvex {

class Object;
class SceneObject;
class Component;
class Behaviour;
class Transform;

namespace detail {

void AddMembers(corelib::TypeBuilder<Object>& b);
void AddMembers(corelib::TypeBuilder<SceneObject>& b);
void AddMembers(corelib::TypeBuilder<Component>& b);
void AddMembers(corelib::TypeBuilder<Behaviour>& b);
void AddMembers(corelib::TypeBuilder<Transform>& b);
// The value types (vectors, rotation, colour) and the static services (time, application,
// screen).
void RegisterServiceTypes();

}  // namespace detail
}  // namespace torvex
