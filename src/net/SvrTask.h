#pragma once
// A request that waits for its matched reply: created with the request, started when the
// request leaves, completed by its reply (or code 256 when the tasks are cleared), or timed out
// at a task check past its deadline. Its callback runs at most once.

#include <cstdint>
#include <memory>
#include <string>

#include "core/IProgress.h"
#include "platform/corelib/Delegate.h"
#include "platform/corelib/Value.h"
#include "platform/netclient/TypedValue.h"

namespace vask {

class SvrTask;
using SvrCallback = corelib::Delegate<void(SvrTask&)>;

class SvrTask final : public IProgress {
public:
    enum : int32_t { CREATED = 0, STARTED = 1, COMPLETED = 2, TIMED_OUT = 3 };

    // Throws corelib::ArgumentException "create SvrTask tsn must big than 0" for a serial of 0
    // or below.
    SvrTask(int32_t tsn, SvrCallback callback);

    const int32_t sn;

    float process() const override { return 0; }
    bool isDone() const override { return mStatus > STARTED; }
    bool isTimeOut() const override { return mStatus == TIMED_OUT; }
    std::string processMsg() const override { return mProcessMsg; }
    void SetProcessMsg(std::string msg) { mProcessMsg = std::move(msg); }

    bool Success() const { return mStatus == COMPLETED && mCode == 0; }
    int32_t Code() const { return mCode; }
    const corelib::Value& Data() const { return mData; }
    const std::shared_ptr<netclient::TypedObject>& ZqvObj() const { return mZqvObj; }
    int32_t Status() const { return mStatus; }
    float ExpTime() const { return mExpTime; }

    // Status 0 only: started, with the deadline `timeOut` seconds of run time from now.
    void Start(int32_t timeOut);
    // In status 1 past the deadline: timed out (without the callback; the caller completes it
    // with OnComplete once it is out of the table). Whether the task is timed out.
    bool Expire(float now);
    // Status 1 only: completed with the reply's code, the hook's data and the typed object.
    void Complete(int32_t code, corelib::Value data, std::shared_ptr<netclient::TypedObject> obj);
    // Calls the callback when it is usable, else warns; a throwing callback is logged. Either
    // way the callback is dropped.
    void OnComplete();

    // The next task of the same bucket.
    std::shared_ptr<SvrTask> next;

private:
    friend class Server;
    float mExpTime = 0;
    int32_t mStatus = CREATED;
    int32_t mCode = 0;
    corelib::Value mData;
    std::shared_ptr<netclient::TypedObject> mZqvObj;
    SvrCallback mCallback;
    std::string mProcessMsg;
};

}  // namespace vask
