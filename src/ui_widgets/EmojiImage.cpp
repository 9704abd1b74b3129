/*
 * Registers the image type once, on first use, with RawImage as its base.
 */
#include "ui_widgets/EmojiImage.h"

namespace vask {

const corelib::Type& EmojiImage::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<EmojiImage>("EmojiImage", "Vask").Base<torvex::RawImage>().Done();
    return t;
}

}  // namespace vask
