/*
 * Combines the progress of several script components into one value, itself readable as a progress
 * source. The member list mMono_ is the source of truth, and mPros_ is a cache built from it on
 * the first query, holding each member beside its progress interface. Code that changes the list
 * must reset the cache, or queries would go on using the old members. Liveness is tested at each
 * query, so a member destroyed later needs no rebuild.
 */
#include "core/ProgressHub.h"

#include "core/CoreLog.h"
#include "core/CoreModule.h"
#include "platform/corelib/Exceptions.h"
#include "platform/engine/Transform.h"

namespace vask {

namespace {

// Gives null for a null source, one that is not a script component, or one that is dead or has no
// object, so callers may use the result's transform.
torvex::ScriptComponent* AsLiveScript(IProgress* pro) {
    auto* c = dynamic_cast<torvex::ScriptComponent*>(pro);
    return torvex::Alive(c) && c->sceneObject() ? c : nullptr;
}

}  // namespace

const std::vector<ProgressHub::Entry>& ProgressHub::Cache() const {
    if (!mPros_) {
        // Built in a local list, so an exception from the cast leaves mPros_ unset and the next
        // query tries again. An absent member list yields an empty cache.
        std::vector<Entry> entries;
        if (mMono_) {
            entries.reserve(mMono_->size());
            for (const auto& m : *mMono_) {
                Entry e{m, nullptr};
                if (torvex::ScriptComponent* c = m.Get()) {
                    e.view = dynamic_cast<IProgress*>(c);
                    if (!e.view) throw corelib::InvalidCastException("Specified cast is not valid.");
                }
                entries.push_back(std::move(e));
            }
        }
        mPros_ = std::move(entries);
    }
    return *mPros_;
}

std::optional<std::vector<IProgress*>> ProgressHub::Progress() {
    if (!mMono_ || mMono_->empty()) return std::nullopt;
    std::vector<IProgress*> out;
    // The result keeps slot order and length, with null for empty slots. The pointers are borrowed
    // from the components and must not be kept beyond their life.
    for (const auto& e : Cache()) out.push_back(e.Get());
    return out;
}

bool ProgressHub::DoneAndProcess(float& progress) {
    const auto& entries = Cache();
    if (entries.empty()) {
        progress = 1;
        return true;
    }
    float sum = 0;
    bool pending = false;
    for (const auto& e : entries) {
        IProgress* p = e.Get();
        if (!p || p->isDone()) {
            sum += 1;
        } else {
            sum += p->process();
            pending = true;
        }
    }
    // With one empty slot, one done entry and one at 0.4, progress is (1 + 1 + 0.4) / 3 = 0.8 and
    // the result is false.
    progress = pending ? sum / static_cast<float>(entries.size()) : 1.0f;
    return !pending;
}

float ProgressHub::process() const {
    float p = 0;
    // The cast changes no more than the mutable cache, which const methods may build too.
    const_cast<ProgressHub*>(this)->DoneAndProcess(p);
    return p;
}

bool ProgressHub::isDone() const {
    for (const auto& e : Cache())
        if (IProgress* p = e.Get(); p && !p->isDone()) return false;
    return true;
}

bool ProgressHub::isTimeOut() const {
    // One timed-out entry is enough, even beside others still running. It does not make isDone()
    // true.
    for (const auto& e : Cache())
        if (IProgress* p = e.Get(); p && p->isTimeOut()) return true;
    return false;
}

std::string ProgressHub::processMsg() const {
    for (const auto& e : Cache())
        if (IProgress* p = e.Get(); p && !p->isDone()) return p->processMsg();
    return {};
}

void ProgressHub::OnProgressJoin(IProgress* pro) {
    torvex::ScriptComponent* c = AsLiveScript(pro);
    if (!c) {
        corelog::Warning("OnProgressJoin, arg pro must be " + detail::PlainTypeName(typeid(torvex::ScriptComponent)));
        return;
    }
    if (!c->transform()->IsChildOf(transform())) {
        corelog::Warning("OnProgressJoin, arg pro must be child of this");
        return;
    }
    torvex::Ref<torvex::ScriptComponent> ref(c);
    if (!mMono_) {
        mMono_.emplace(1, ref);
    } else {
        std::optional<std::size_t> empty;
        // The scan goes on after finding an empty slot, since the component may already sit in a
        // later one and would then be held twice.
        for (std::size_t i = 0; i < mMono_->size(); ++i) {
            const auto& slot = (*mMono_)[i];
            if (slot.Get() == c) return;
            if (!slot && !empty) empty = i;
        }
        if (empty)
            (*mMono_)[*empty] = ref;
        else
            mMono_->push_back(ref);
    }
    mPros_.reset();
}

void ProgressHub::OnProgressLeave(IProgress* pro) {
    torvex::ScriptComponent* c = AsLiveScript(pro);
    // A component that is no longer alive is not removed here. Its slot stays, counts as done, and
    // can be reused by a later join.
    if (!c || !mMono_) return;
    for (auto it = mMono_->begin(); it != mMono_->end(); ++it) {
        if (it->Get() == c) {
            mMono_->erase(it);
            mPros_.reset();
            return;
        }
    }
}

bool ProgressHub::ContainsProgress(const IProgress* pro) const {
    if (!mMono_ || !pro) return false;
    const auto* c = dynamic_cast<const torvex::ScriptComponent*>(pro);
    if (!c) return false;
    // Compares the stored pointers without asking whether the component is alive, unlike joining
    // and leaving.
    for (const auto& slot : *mMono_)
        if (slot.Raw() == c) return true;
    return false;
}

void ProgressHub::SetMono(std::optional<std::vector<torvex::Ref<torvex::ScriptComponent>>> mono) {
    // Member types are not checked here. One that is no progress source raises its exception at
    // the first query that builds the cache.
    mMono_ = std::move(mono);
    mPros_.reset();
}

void ProgressHub::CopyFieldsFrom(const torvex::Component& source, const torvex::CloneMap& map) {
    ScriptComponent::CopyFieldsFrom(source, map);
    // The source must be a ProgressHub, as the cast is unchecked.
    const auto& src = static_cast<const ProgressHub&>(source);
    if (src.mMono_) {
        std::vector<torvex::Ref<torvex::ScriptComponent>> mono;
        // Each reference goes through the clone map instead of being copied as it stands. Slot
        // order and count are kept, and SetMono drops any cache of the former members.
        for (const auto& m : *src.mMono_) mono.push_back(map.Remap(m));
        SetMono(std::move(mono));
    } else {
        SetMono(std::nullopt);
    }
}

const corelib::Type& ProgressHub::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<ProgressHub>("ProgressHub", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Done();
    return t;
}

}  // namespace vask
