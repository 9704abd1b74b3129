#pragma once
// Makes a page the active drawing target under the pixel projection (origin top-left, y down)
// for the life of the object; afterwards the target is reset to none and the matrices are
// restored, also when an error is passed on.

#include "platform/engine/assets/ImmediateDraw.h"
#include "platform/engine/assets/RenderTexture.h"

namespace vask {

class PageTarget {
public:
    enum class Contents {
        // The page is discarded and cleared to black first.
        Clear,
        // The engine is told that the current contents are to be kept.
        Keep,
    };

    PageTarget(torvex::RenderTexture* page, Contents contents);
    ~PageTarget();
    PageTarget(const PageTarget&) = delete;
    PageTarget& operator=(const PageTarget&) = delete;
};

}  // namespace vask
