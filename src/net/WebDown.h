#pragma once
// The scene-persistent driver of download tasks: a list de-duplicated by URL, of which the first
// MaxDownCount unfinished tasks are stepped each frame. It removes itself when the list is empty.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/WebDownTask.h"
#include "platform/engine/Object.h"
#include "platform/engine/ScriptComponent.h"

namespace vask {

class WebDown : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();

    static inline torvex::Ref<WebDown> Instance;
    // Made with room for 8 on first use.
    static inline std::optional<std::vector<std::shared_ptr<WebDownTask>>> mList;
    static inline std::int32_t MaxDownCount = 4;

    // The listed task whose URL equals `url` (whatever its path), else a new one (url, path,
    // default block) appended to the list; a driver is made on a new persistent object "WebDown"
    // when none is live. None for an empty url or path.
    static std::shared_ptr<WebDownTask> Create(const std::string& url, const std::string& path);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // Test support: no list, no driver, the default count.
    static void ResetForTest();
};

}  // namespace vask
