#pragma once
// The sound module. Started third by the root; its own set-up runs when the engine first starts
// the component, and nothing in the start-up waits for it.

#include "core/CoreModule.h"

namespace vask {

class AudioManager : public CoreModule<AudioManager> {
public:
    static const corelib::Type& StaticType();  // defined with the core's registration
};

}  // namespace vask
