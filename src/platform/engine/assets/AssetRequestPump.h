#pragma once
// Steps the asynchronous asset requests once per frame (in the update phase of a hidden,
// kept-across-scenes object that is made on first use).

#include <functional>

#include "platform/engine/ScriptComponent.h"

namespace torvex {

class AssetRequestPump : public ScriptComponent {
public:
    // Adds a step; it runs once per frame until it returns true.
    static void Add(std::function<bool()> step);
    // Runs every pending step once (the frame does this; tests without a player may too).
    static void StepAll();
    static std::size_t pendingCount() noexcept;

    void Update() override;
};

}  // namespace torvex
