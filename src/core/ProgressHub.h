#pragma once
// Aggregates the progress of script components on its object and below it. An empty or
// destroyed member slot counts as done.

#include <optional>
#include <string>
#include <vector>

#include "core/IProgress.h"
#include "core/IProgressHub.h"
#include "platform/engine/Object.h"
#include "platform/engine/ScriptComponent.h"

namespace vask {

class ProgressHub : public torvex::ScriptComponent, public IProgressHub, public IProgress {
public:
    // The run-time type (registered with its base and serialized fields).
    static const corelib::Type& StaticType();
    std::optional<std::vector<IProgress*>> Progress() override;
    // Adds a live script component under this hub's object (warned and ignored otherwise); a
    // member already present is not added twice; the first empty or destroyed slot is reused.
    void OnProgressJoin(IProgress* pro) override;
    // Removes the first slot holding `pro`; the later slots move down.
    void OnProgressLeave(IProgress* pro) override;
    bool ContainsProgress(const IProgress* pro) const override;
    // No entries: 1 and true. Otherwise the sum (1 for an empty or done entry, else its process)
    // over the slot count while some entry is not done (false), else 1 and true.
    bool DoneAndProcess(float& progress) override;

    float process() const override;
    bool isDone() const override;
    bool isTimeOut() const override;
    // The first entry that is not done; empty when there is none.
    std::string processMsg() const override;

    // The members (serialized; set in the editor or by OnProgressJoin). Setting it drops the cache.
    const std::optional<std::vector<torvex::Ref<torvex::ScriptComponent>>>& mMono() const { return mMono_; }
    void SetMono(std::optional<std::vector<torvex::Ref<torvex::ScriptComponent>>> mono);

    void CopyFieldsFrom(const torvex::Component& source, const torvex::CloneMap& map) override;

private:
    struct Entry {
        torvex::Ref<torvex::ScriptComponent> member;
        IProgress* view = nullptr;
        // The member's progress while it is alive, else null (an empty slot).
        IProgress* Get() const { return member ? view : nullptr; }
    };
    // Builds mPros when missing; a member that is not a progress source raises InvalidCastException.
    const std::vector<Entry>& Cache() const;

    std::optional<std::vector<torvex::Ref<torvex::ScriptComponent>>> mMono_;
    mutable std::optional<std::vector<Entry>> mPros_;
};

}  // namespace vask
