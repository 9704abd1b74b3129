/*
 * Builds a catalogue record with path -1, the given sub and no tags.
 */
#include "assets/AssetMeta.h"

namespace vask {

std::shared_ptr<AssetMeta> AssetMeta::Make(std::string name, int32_t sub) {
    auto m = std::make_shared<AssetMeta>();
    m->name = std::move(name);
    m->path = -1;
    m->sub = sub;
    return m;
}

}  // namespace vask
