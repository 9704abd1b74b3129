/*
 * Moves one task through its states; each change first checks the current status, so a Complete
 * after a timeout, or a second Start, does nothing.
 */
#include "net/SvrTask.h"

#include "core/CoreLog.h"
#include "net/Server.h"
#include "platform/corelib/Exceptions.h"
#include "util/SystemExtend.h"

namespace vask {

SvrTask::SvrTask(int32_t tsn, SvrCallback callback) : sn(tsn), mCallback(std::move(callback)) {
    if (tsn <= 0) throw corelib::ArgumentException("create SvrTask tsn must big than 0");
}

void SvrTask::Start(int32_t timeOut) {
    if (mStatus != CREATED) return;
    mStatus = STARTED;
    mExpTime = Server::RunTime() + static_cast<float>(timeOut);
}

bool SvrTask::Expire(float now) {
    // The comparison is strict: a task whose deadline equals now is still running.
    if (mStatus == STARTED && mExpTime < now) mStatus = TIMED_OUT;
    return mStatus == TIMED_OUT;
}

void SvrTask::Complete(int32_t code, corelib::Value data, std::shared_ptr<netclient::TypedObject> obj) {
    if (mStatus != STARTED) return;
    mStatus = COMPLETED;
    mCode = code;
    mData = std::move(data);
    mZqvObj = std::move(obj);
    OnComplete();
}

void SvrTask::OnComplete() {
    // Moved out and cleared before the call, so a nested or repeated OnComplete finds no callback
    // and only warns.
    SvrCallback cb = std::move(mCallback);
    mCallback = nullptr;
    if (!util::SystemExtend::IsAvailable(cb)) {
        corelog::Warning("任务[" + std::to_string(sn) + "]执行失败,任务回调不可用");
        return;
    }
    try {
        cb(*this);
    } catch (const std::exception& e) {
        corelog::Warning("任务[" + std::to_string(sn) + "]执行失败,错误信息如下:\n" + e.what());
    }
}

}  // namespace vask
