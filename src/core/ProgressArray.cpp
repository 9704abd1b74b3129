/*
 * Reduces a list of progress sources in one pass to a sum and a finished flag, from which the
 * three queries take their answers.
 */
#include "core/ProgressArray.h"

namespace vask {

namespace {

struct Tally {
    float sum = 0;
    // Starts true, so a list of only null entries is finished with progress 0.
    bool allFinished = true;
};

Tally Count(const ProgressArray::List& pros) {
    Tally t;
    for (const auto& p : pros) {
        if (!p) continue;
        t.sum += p->process();
        if (!p->isDone() && !p->isTimeOut()) t.allFinished = false;
    }
    return t;
}

}  // namespace

bool ProgressArray::GetDoneAndProgress(const List* pros, float& percent) {
    if (!pros || pros->empty()) {
        percent = 0;
        return true;
    }
    const Tally t = Count(*pros);
    // For 0.5, 1, null and 0.5 this gives 2 / 4 = 0.5.
    percent = t.sum / static_cast<float>(pros->size());
    return t.allFinished;
}

bool ProgressArray::GetIsDone(const List* pros) {
    if (!pros || pros->empty()) return false;
    return Count(*pros).allFinished;
}

float ProgressArray::GetProgress(const List* pros) {
    if (!pros || pros->empty()) return 0;
    return Count(*pros).sum / static_cast<float>(pros->size());
}

}  // namespace vask
