#pragma once
// Aggregates over arrays of progress sources. An absent entry (a null pointer) is skipped but
// still counts in the divisor (the array's full length). Unlike the progress hub, a timed-out
// entry counts as finished here. Entries may be raw or shared pointers to IProgress.

#include <memory>
#include <vector>

#include "core/IProgress.h"

namespace vask {

class ProgressArray {
public:
    using List = std::vector<std::shared_ptr<IProgress>>;

    // Absent or empty: percent 0 and true. Otherwise percent is the sum of the present entries'
    // process over the length; true when every present entry is done or timed out.
    template <class P>
    static bool GetDoneAndProgress(const std::vector<P>* pros, float& percent) {
        if (!pros || pros->empty()) {
            percent = 0;
            return true;
        }
        bool finished = true;
        percent = Sum(*pros, &finished) / static_cast<float>(pros->size());
        return finished;
    }
    // Absent or empty: false. Otherwise true when every present entry is done or timed out.
    template <class P>
    static bool GetIsDone(const std::vector<P>* pros) {
        if (!pros || pros->empty()) return false;
        for (const auto& p : *pros)
            if (p && !p->isDone() && !p->isTimeOut()) return false;
        return true;
    }
    // Absent or empty: 0. Otherwise the sum of the present entries' process over the length.
    template <class P>
    static float GetProgress(const std::vector<P>* pros) {
        if (!pros || pros->empty()) return 0;
        return Sum(*pros, nullptr) / static_cast<float>(pros->size());
    }

    template <class P>
    static bool GetDoneAndProgress(const std::vector<P>& pros, float& percent) {
        return GetDoneAndProgress(&pros, percent);
    }
    template <class P>
    static bool GetIsDone(const std::vector<P>& pros) {
        return GetIsDone(&pros);
    }
    template <class P>
    static float GetProgress(const std::vector<P>& pros) {
        return GetProgress(&pros);
    }

private:
    template <class P>
    static float Sum(const std::vector<P>& pros, bool* finished) {
        float sum = 0;
        for (const auto& p : pros) {
            if (!p) continue;
            sum += p->process();
            if (finished && !p->isDone() && !p->isTimeOut()) *finished = false;
        }
        return sum;
    }
};

}  // namespace vask
