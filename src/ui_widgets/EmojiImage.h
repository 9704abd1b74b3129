#pragma once
// A raw image that ignores changes of its parent: the two parent-change occasions do nothing,
// so the raw image's own handling of them does not run.

#include "platform/engine/ui/RawImage.h"

namespace vask {

class EmojiImage : public torvex::RawImage {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    void OnBeforeTransformParentChanged() override {}
    void OnTransformParentChanged() override {}
};

}  // namespace vask
