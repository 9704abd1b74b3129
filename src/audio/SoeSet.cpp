/*
 * Finds clips by position or by shortened name. The first name lookup on a non-empty set fills a
 * map with Trim's results, and later ones read only that map, so changes to mClips or mNamePart
 * after that do not reach them.
 */
#include "audio/SoeSet.h"

namespace vask {

using torvex::AudioClip;
using torvex::Ref;

const corelib::Type& SoeSet::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<SoeSet>("SoeSet", "Vask")
                                        .Base<torvex::DataObject>()
                                        .Field("mNamePart", &SoeSet::mNamePart)
                                        .Field("mClips", &SoeSet::mClips)
                                        .Done();
    return t;
}

Ref<AudioClip> SoeSet::Get(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return mClips[static_cast<std::size_t>(index)];
}

Ref<AudioClip> SoeSet::Get(const std::optional<std::string>& name) {
    if (mClips.empty()) return nullptr;
    if (!mCache) {
        mCache.emplace();
        mCache->reserve(mClips.size());
        for (const auto& c : mClips)
            if (torvex::Alive(c)) (*mCache)[Trim(c->name())] = c;
    }
    if (!name) return nullptr;
    auto it = mCache->find(*name);
    return it == mCache->end() ? nullptr : it->second;
}

std::string SoeSet::Trim(const std::string& name) const {
    if (mNamePart == 0 || name.empty()) return name;
    // With mNamePart 2, "ui_btn_ok" has separators at 2 and 6 and gives "ok"; "ui_btn" runs out of
    // separators and comes back whole.
    if (mNamePart > 0) {
        std::size_t pos = std::string::npos;
        for (int32_t i = 0; i < mNamePart; ++i) {
            pos = name.find(split, pos == std::string::npos ? 0 : pos + 1);
            if (pos == std::string::npos || pos == 0) return name;
        }
        return name.substr(pos + 1);
    }
    std::size_t pos = name.size();
    // Widened to 64 bits because negating the smallest int32_t would overflow. With mNamePart -1,
    // "ui_btn_ok" is cut at 6 and gives "ui_btn".
    for (int64_t i = 0; i < -static_cast<int64_t>(mNamePart); ++i) {
        if (pos == 0) return name;
        pos = name.rfind(split, pos - 1);
        if (pos == std::string::npos || pos == 0) return name;
    }
    return name.substr(0, pos);
}

}  // namespace vask
