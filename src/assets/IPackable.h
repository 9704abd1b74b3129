#pragma once
// A holder whose texture the run-time texture packer may place in a shared page. The packer
// keeps holders weakly: a holder must be owned by a std::shared_ptr (engine components are,
// through the object table) and its most derived class must be a corelib::Object, so that a
// destroyed component reads as gone.

#include "platform/engine/Object.h"
#include "platform/engine/assets/Texture.h"
#include "util/Matrix2D.h"

namespace vask {

class IPackable {
public:
    virtual ~IPackable() = default;
    // The holder wants to be packed now.
    virtual bool packable() const = 0;
    // The texture the holder shows, or none.
    virtual torvex::Ref<torvex::Texture> texture() const = 0;
    // The packer's answer: the page texture and the matrix that maps the holder's texture
    // coordinates into it; none and the zero matrix when the holder is not packed.
    virtual void OnPackTexture(const torvex::Ref<torvex::Texture>& tex, const util::Matrix2D& m2d) = 0;
};

}  // namespace vask
