#pragma once
// The part every packable widget shares: the page texture and matrix the packer last handed it,
// and the uv0 remap of its mesh build while it draws from the page.

#include "assets/IPackable.h"
#include "platform/engine/Object.h"
#include "platform/engine/assets/Texture.h"
#include "util/Matrix2D.h"

namespace torvex {
class MeshBuilder;
}

namespace vask {

struct PackState {
    torvex::Ref<torvex::Texture> texture;
    util::Matrix2D matrix;

    // Stores the packer's answer; false when it is what is stored already (nothing to redraw).
    bool Set(const torvex::Ref<torvex::Texture>& tex, const util::Matrix2D& m2d);
    // The widget draws from the page: packing is on and a page was handed over.
    bool Draws(bool packable) const { return packable && torvex::Alive(texture); }
};

// Stores a packable widget's `packable` flag; a change registers it with the packer (on) or
// unregisters it (off).
void SetPackableFlag(IPackable& widget, bool& flag, bool value);

// Maps the first texture coordinate of every vertex in the builder through `m`; positions,
// colours and the other coordinates stay.
void RemapUv0(torvex::MeshBuilder& vh, const util::Matrix2D& m);

}  // namespace vask
