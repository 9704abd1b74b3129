#pragma once
// A hub that aggregates the progress of its members.

#include <optional>
#include <vector>

#include "core/IProgress.h"

namespace vask {

class IProgressHub {
public:
    virtual ~IProgressHub() = default;
    // The members seen as progress (null entries for empty slots); none without members. The
    // pointers are valid until the members change or are destroyed.
    virtual std::optional<std::vector<IProgress*>> Progress() = 0;
    virtual void OnProgressJoin(IProgress* pro) = 0;
    virtual void OnProgressLeave(IProgress* pro) = 0;
    virtual bool ContainsProgress(const IProgress* pro) const = 0;
    // Completion, and the fraction in `progress`.
    virtual bool DoneAndProcess(float& progress) = 0;
};

}  // namespace vask
