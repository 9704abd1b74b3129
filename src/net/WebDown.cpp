/*
 * Keeps a static download list and steps it from one component that lives across scenes. Create
 * adds the task and makes a driver if none is alive; Update polls isDone, which is what advances a
 * download, and drops ended tasks. The list does not belong to the driver, so it survives when the
 * driver is destroyed.
 */
#include "net/WebDown.h"

#include "platform/engine/SceneObject.h"
#include "util/TorvexExtend.h"

namespace vask {

std::shared_ptr<WebDownTask> WebDown::Create(const std::string& url, const std::string& path) {
    if (url.empty() || path.empty()) return nullptr;
    std::shared_ptr<WebDownTask> task;
    if (!mList) {
        mList.emplace();
        mList->reserve(8);
    } else {
        for (const auto& t : *mList) {
            if (t->url() == url) return t;
        }
    }
    task = std::make_shared<WebDownTask>(url, path, WebDownTask::DEFAULT_BLOCK);
    mList->push_back(task);
    if (!torvex::Alive(Instance)) {
        auto go = torvex::SceneObject::Create("WebDown");
        Instance = go->AddComponent<WebDown>();
        torvex::DontDestroyOnLoad(go);
    }
    return task;
}

void WebDown::Awake() {
    if (torvex::Alive(Instance) && Instance.Get() != this) {
        util::TorvexExtend::DestructIfOnly(this);
        return;
    }
    // A driver made in a scene drives the list itself, so Create makes no second one.
    Instance = torvex::Ref<WebDown>(this);
}

void WebDown::Update() {
    if (!mList || mList->empty()) {
        util::TorvexExtend::DestructIfOnly(this);
        return;
    }
    // Only an unfinished task moves i on, so ended ones use up no place: with a count of 4 and the
    // first of six tasks ending, tasks two to five are still stepped in this frame.
    for (std::size_t i = 0; i < static_cast<std::size_t>(std::max(MaxDownCount, 0)) && i < mList->size();) {
        // Held here: the task's step may run code that changes the list.
        std::shared_ptr<WebDownTask> task = (*mList)[i];
        if (task->isDone()) {
            if (i < mList->size() && (*mList)[i] == task) mList->erase(mList->begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void WebDown::OnDestroy() {
    // A duplicate removed by Awake also gets here and must not clear the live driver.
    if (Instance.Get() == this) Instance = nullptr;
}

void WebDown::ResetForTest() {
    if (torvex::Alive(Instance)) torvex::Destroy(Instance->sceneObject());
    Instance = nullptr;
    mList.reset();
    MaxDownCount = 4;
}

const corelib::Type& WebDown::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<WebDown>("WebDown", "Vask").Base<torvex::ScriptComponent>().Done();
    return t;
}

}  // namespace vask
