#pragma once
// Aggregates over arrays of progress sources. An absent entry is skipped but still counts in the
// divisor (the array's full length). Unlike the progress hub, a timed-out entry counts as
// finished here.

#include <memory>
#include <vector>

#include "core/IProgress.h"

namespace vask {

class ProgressArray {
public:
    using List = std::vector<std::shared_ptr<IProgress>>;

    // Absent or empty: percent 0 and true. Otherwise percent is the sum of the present entries'
    // process over the length; true when every present entry is done or timed out.
    static bool GetDoneAndProgress(const List* pros, float& percent);
    // Absent or empty: false. Otherwise true when every present entry is done or timed out.
    static bool GetIsDone(const List* pros);
    // Absent or empty: 0. Otherwise the sum of the present entries' process over the length.
    static float GetProgress(const List* pros);

    static bool GetDoneAndProgress(const List& pros, float& percent) { return GetDoneAndProgress(&pros, percent); }
    static bool GetIsDone(const List& pros) { return GetIsDone(&pros); }
    static float GetProgress(const List& pros) { return GetProgress(&pros); }
};

}  // namespace vask
