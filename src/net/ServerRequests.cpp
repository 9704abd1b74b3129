// The request side of the server component: the send path and its queue, the reply tasks, and
// the "dat" payload.
#include <cstdio>

#include "core/CoreLog.h"
#include "net/Server.h"
#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Text.h"
#include "util/Encryption.h"
#include "util/HashHelpers.h"

namespace vask {

using netclient::TypedObject;
using netclient::TypedValue;
using netclient::TypeCode;

// The empty-command test comes first, so an empty command is dropped without the warning that
// NotReady logs. Serial 0 marks a request without a reply task: no "tid" is written and no
// time-out starts for it.
void Server::Send(const std::string& cmd, std::shared_ptr<TypedObject> dat) {
    if (cmd.empty() || NotReady()) return;
    if (mConfig && mConfig->debug) Info(debugTag + " -> send [" + cmd + "] data:" + DebugDump(dat.get()));
    InternalSend(cmd, std::move(dat), 0);
}

std::shared_ptr<SvrTask> Server::Send(const std::string& cmd, std::shared_ptr<TypedObject> dat, SvrCallback callback) {
    if (cmd.empty() || NotReady()) return nullptr;
    if (mConfig && mConfig->debug) Info(debugTag + " -> send [" + cmd + "] data:" + DebugDump(dat.get()));
    return SendTask(cmd, std::move(dat), std::move(callback));
}

// The task is linked into the table before InternalSend runs, because a request that goes out at
// once calls OnTaskStart, which finds the task by its serial. Without a callback no serial is used
// up and the request goes out untracked.
std::shared_ptr<SvrTask> Server::SendTask(const std::string& cmd, std::shared_ptr<TypedObject> dat,
                                          SvrCallback callback) {
    if (cmd.empty()) return nullptr;
    if (!callback) {
        InternalSend(cmd, std::move(dat), 0);
        return nullptr;
    }
    // Grows the table once there are as many tasks as buckets, which also covers the first task,
    // when the table may still have no buckets and the modulo below would divide by zero.
    if (static_cast<size_t>(mTaskCount) >= mTasks.size()) {
        const int32_t size = util::HashHelpers::ExpandPrime(mTaskCount);
        if (static_cast<size_t>(size) > mTasks.size()) {
            std::vector<std::shared_ptr<SvrTask>> grown(static_cast<size_t>(size));
            for (auto& head : mTasks) {
                for (auto t = std::move(head); t;) {
                    auto next = std::move(t->next);
                    // Buckets depend on the table size, so every task is linked again under the
                    // new one: serial 8 sits in bucket 1 of 7 but in bucket 8 of 17.
                    auto& bucket = grown[static_cast<size_t>(t->sn % size)];
                    t->next = std::move(bucket);
                    bucket = std::move(t);
                    t = std::move(next);
                }
            }
            mTasks = std::move(grown);
        }
    }
    mTaskSn += 1;
    auto task = std::make_shared<SvrTask>(mTaskSn, std::move(callback));
    auto& bucket = mTasks[static_cast<size_t>(task->sn) % mTasks.size()];
    task->next = std::move(bucket);
    bucket = task;
    mTaskCount += 1;
    InternalSend(cmd, std::move(dat), task->sn);
    return task;
}

// A grace-period stop (mStopTime above 0) refuses new requests even while the status is still
// Logined. States such as Connecting pass, and InternalSend then queues the request.
bool Server::NotReady() const {
    if (mStatus == Status::Stop || mStopTime > 0) {
        Warn(debugTag + " want send data, but not started!");
        return true;
    }
    if (mStatus == Status::ConnectFailed || mStatus == Status::LoginFailed) {
        Warn(debugTag + " want send data, but status is [" + StatusName(mStatus) + "]!");
        return true;
    }
    return false;
}

// Sends at once when logged in, else queues. A failed SendRequest falls through to the queue as
// well, so the request is kept; dat is passed to it by copy for that reason.
void Server::InternalSend(const std::string& cmd, std::shared_ptr<TypedObject> dat, int32_t tsn) {
    if (cmd.empty()) return;
    if (tsn > 0) {
        if (!dat) dat = TypedObject::Create();
        dat->PutInt(FN_TASK_SN, tsn);
    }
    if (mStatus == Status::Logined && SendRequest(cmd, dat)) {
        if (tsn > 0) OnTaskStart(tsn);
        return;
    }
    int32_t index;
    // Freed entries are reused before the array grows. mReqFree holds the negated index of the
    // first free one, so -3 means entry 3; 0 means none, which is why entry 0 is never used.
    if (mReqFree < 0) {
        index = -mReqFree;
        mReqFree = mReqList[static_cast<size_t>(index)].next;
    } else {
        index = mReqSize + 1;
        if (static_cast<size_t>(index) >= mReqList.size()) mReqList.resize(mReqList.size() * 2);
        mReqSize = index;
    }
    Req& r = mReqList[static_cast<size_t>(index)];
    // New requests go in at the head, so the list runs from newest to oldest.
    r.next = mReqHead;
    r.cmd = cmd;
    r.dat = std::move(dat);
    r.tsn = tsn;
    mReqHead = index;
}

// Walks from the head, so requests queued as A, B, C are sent as C, B, A. An entry that fails to
// send stays linked and becomes prev for the next removal; an entry without a command is unlinked
// and freed unsent.
void Server::FlushQueue() {
    int32_t prev = 0;
    for (int32_t i = mReqHead; i > 0;) {
        Req& r = mReqList[static_cast<size_t>(i)];
        // Kept before OnTaskStart: a request queued from there reuses this entry.
        const int32_t next = r.next;
        if (r.cmd && !SendRequest(*r.cmd, r.dat)) {
            prev = i;
            i = next;
            continue;
        }
        if (prev > 0)
            mReqList[static_cast<size_t>(prev)].next = next;
        else
            mReqHead = next;
        const bool sent = r.cmd.has_value();
        const int32_t tsn = r.tsn;
        // The free list is chained through negated indexes. Freeing 2 and then 3 leaves entry 2
        // with next 0, entry 3 with next -2 and mReqFree at -3, so InternalSend takes 3 first,
        // then 2.
        r.next = mReqFree;
        mReqFree = -i;
        r.cmd.reset();
        r.dat.reset();
        r.tsn = 0;
        if (sent) mSendTime = RunTime();
        if (tsn > 0) OnTaskStart(tsn);
        // A send that moved the state away from Logined ends the flush; the rest waits.
        if (mStatus != Status::Logined) return;
        i = next;
    }
}

std::vector<std::string> Server::QueuedCommands() const {
    std::vector<std::string> out;
    for (int32_t i = mReqHead; i > 0; i = mReqList[static_cast<size_t>(i)].next)
        out.push_back(mReqList[static_cast<size_t>(i)].cmd.value_or("<none>"));
    return out;
}

std::shared_ptr<SvrTask> Server::GetTask(int32_t tsn) const {
    // A count of 0 also covers a table without buckets, where the modulo would divide by zero.
    if (tsn <= 0 || mTaskCount == 0) return nullptr;
    for (auto t = mTasks[static_cast<size_t>(tsn) % mTasks.size()]; t; t = t->next)
        if (t->sn == tsn) return t;
    return nullptr;
}

std::shared_ptr<SvrTask> Server::RemoveTask(int32_t tsn) {
    if (tsn <= 0 || mTaskCount == 0) return nullptr;
    // Points at the pointer that owns the task, be it the bucket head or a predecessor's next, so
    // both cases unlink the same way.
    std::shared_ptr<SvrTask>* link = &mTasks[static_cast<size_t>(tsn) % mTasks.size()];
    while (*link && (*link)->sn != tsn) link = &(*link)->next;
    if (!*link) return nullptr;
    auto task = std::move(*link);
    *link = std::move(task->next);
    mTaskCount -= 1;
    return task;
}

void Server::OnTaskStart(int32_t tsn) {
    if (tsn <= 0 || mTaskCount == 0) return;
    // The time-out starts when the request has been sent, so time spent in the queue does not
    // count against it.
    if (auto t = GetTask(tsn)) t->Start(mRequestTimeout);
}

void Server::OnCheckTask() {
    // Unlink every expired task first, then run the callbacks: a callback may send (and add a
    // task) while nothing walks the table.
    const float now = RunTime();
    std::vector<std::shared_ptr<SvrTask>> expired;
    for (auto& head : mTasks) {
        std::shared_ptr<SvrTask>* link = &head;
        while (*link) {
            if ((*link)->Expire(now)) {
                // The link stays where it is after a removal, since it now holds the following
                // task, which must be checked too.
                auto t = std::move(*link);
                *link = std::move(t->next);
                mTaskCount -= 1;
                expired.push_back(std::move(t));
            } else {
                link = &(*link)->next;
            }
        }
    }
    for (auto& t : expired) t->OnComplete();
}

void Server::OnClearTask() {
    if (mReqHead > 0) {
        // With the whole queue dropped, numbering restarts at entry 1; the array keeps its size.
        mReqFree = mReqSize = mReqHead = 0;
        for (auto& r : mReqList) r = Req{};
    }
    if (mTaskCount == 0) return;
    mTaskCount = 0;
    std::vector<std::shared_ptr<SvrTask>> started;
    for (auto& head : mTasks) {
        for (auto t = std::move(head); t;) {
            auto next = std::move(t->next);
            // Tasks not yet started are released here without their callback being run.
            if (t->Status() == SvrTask::STARTED) started.push_back(std::move(t));
            t = std::move(next);
        }
    }
    // The table is empty before any callback runs: one that sends gets a live task.
    for (auto& t : started) {
        t->mData = {};
        t->mZqvObj = nullptr;
        t->mStatus = SvrTask::COMPLETED;
        t->mCode = 256;
        t->OnComplete();
    }
}

std::shared_ptr<TypedObject> Server::CreateZqvObject(const std::string& func, const std::string& data) {
    auto obj = TypedObject::Create();
    obj->PutUtfString(FN_FUNC, func);
    // Data "1" becomes "(1);", and empty data becomes "();".
    obj->PutUtfString(FN_DATA, "(" + data + ");");
    return obj;
}

void Server::ZqvObjectPutData(TypedObject& obj, const std::string& data, bool /*compress*/, bool /*encrypt*/) {
    obj.PutUtfString(FN_DATA, data.empty() ? ";" : data);
}

namespace {

std::string Utf8OrReplacement(const std::vector<uint8_t>& bytes) {
    return corelib::ToUtf8(
        corelib::ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

std::string Decimal(double v) {
    char buf[40];
    // Seventeen significant digits let a double be read back exactly, so 0.1 prints as
    // 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// The class library's text of a scalar.
std::optional<std::string> ValueText(const TypedValue& v) {
    const auto& c = v.content();
    if (const bool* b = std::get_if<bool>(&c)) return *b ? "True" : "False";
    if (const uint8_t* x = std::get_if<uint8_t>(&c)) return std::to_string(*x);
    if (const int16_t* x = std::get_if<int16_t>(&c)) return std::to_string(*x);
    if (const int32_t* x = std::get_if<int32_t>(&c)) return std::to_string(*x);
    if (const int64_t* x = std::get_if<int64_t>(&c)) return std::to_string(*x);
    if (const float* x = std::get_if<float>(&c)) {
        char buf[32];
        // Nine significant digits do the same for a float: 0.1f prints as 0.100000001.
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(*x));
        return std::string(buf);
    }
    if (const double* x = std::get_if<double>(&c)) return Decimal(*x);
    return netclient::DumpValue(v);
}

}  // namespace

std::optional<std::string> Server::ZqvObjectGetData(const TypedObject& obj) {
    const TypedValue* dat = obj.Get(FN_DATA);
    if (!dat || !dat->HasContent()) return std::nullopt;
    if (const auto* raw = dat->If<std::vector<uint8_t>>()) {
        // The unpacking works on a copy, so the bytes held by obj stay as received.
        std::vector<uint8_t> bytes = *raw;
        // Without "p" the bytes count as plain text, as they do for an unknown style.
        const int32_t p = obj.Contains(FN_PACK) ? obj.GetInt(FN_PACK) : PackStyle::None;
        switch (p) {
            case CompressAndEncrypt:
                return util::Encryption::DecompressStr(bytes, util::Encryption::EN_SKIP, MAX_PAYLOAD_TEXT);
            case PackEncrypt: return util::Encryption::DecryptStr(bytes);
            case PackCompress: return util::Encryption::DecompressStr(bytes, 0, MAX_PAYLOAD_TEXT);
            default: return Utf8OrReplacement(bytes);
        }
    }
    if (const auto* text = dat->If<std::string>()) return *text;
    return ValueText(*dat);
}

}  // namespace vask
