#pragma once
// Animation controllers as assets: a named set of states (the state machine itself belongs
// to the animator).

#include <string>
#include <vector>

#include "platform/corelib/Type.h"
#include "platform/engine/Object.h"

namespace torvex {

class AnimationController : public Object {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    static Ref<AnimationController> Create(std::string name, std::vector<std::string> states = {});
    AnimationController(std::string name, std::vector<std::string> states);

    const std::vector<std::string>& states() const noexcept { return states_; }

private:
    std::vector<std::string> states_;
};

}  // namespace torvex
