#pragma once
// A family of short effect clips in one data asset, found by index or by a name shortened to a
// part of the clip's own name ('_'-separated parts; the set's mNamePart says which to drop).

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/assets/AudioClip.h"
#include "platform/engine/assets/DataObject.h"

namespace vask {

class SoeSet : public torvex::DataObject {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    static constexpr char split = '_';

    // 0: names as they are; n > 0: drop the first n parts; n < 0: drop the last -n parts.
    int32_t mNamePart = 0;
    // Null entries are allowed.
    std::vector<torvex::Ref<torvex::AudioClip>> mClips;

    // None for an index outside the clips.
    torvex::Ref<torvex::AudioClip> Get(int index) const;
    // The clip under exactly this trimmed name; the name map is built at the first call, a later
    // clip with the same trimmed name winning. None for an unknown or missing name.
    torvex::Ref<torvex::AudioClip> Get(const std::optional<std::string>& name);
    // Entries of mClips, null ones included.
    int Count() const noexcept { return static_cast<int>(mClips.size()); }
    // `name` with the parts mNamePart names dropped; unchanged when it has too few parts or a
    // part boundary at its first character.
    std::string Trim(const std::string& name) const;

private:
    std::optional<std::unordered_map<std::string, torvex::Ref<torvex::AudioClip>>> mCache;
};

}  // namespace vask
