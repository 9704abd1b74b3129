/*
 * Keeps a registry of anchors and calls an anchor's Lua function when its number comes up. Awake
 * registers the anchor and calls at once if CheckOut agrees. Later, CheckObject searches the
 * registry by type and number and goes through the same CheckOut and CallFunc. OnDestroy takes the
 * anchor out again.
 */
#include "ui_input/GuideObject.h"

#include <algorithm>
#include <exception>

#include "ui_input/GlobalCall.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/lua/EnumValue.h"
#include "platform/lua/LuaFunction.h"

namespace vask {

namespace {

std::vector<torvex::Ref<GuideObject>>& Registry() {
    // Built on first use, so it exists whenever the first anchor registers.
    static std::vector<torvex::Ref<GuideObject>> anchors;
    return anchors;
}

}  // namespace

const corelib::Type& StaticTypeOf(const GuideObject::GuideType*) {
    using G = GuideObject::GuideType;
    static const corelib::Type& t = corelib::Type::Register<G>("GuideObject.GuideType", "Vask")
                                        .EnumValue("Guide", G::Guide)
                                        .EnumValue("CityBattle", G::CityBattle)
                                        .EnumValue("Battle", G::Battle)
                                        .Done();
    return t;
}

const corelib::Type& GuideObject::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<GuideObject>("GuideObject", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("mSn", &GuideObject::mSn)
                                        .Field("mFunc", &GuideObject::mFunc)
                                        .Field("mCheck", &GuideObject::mCheck)
                                        .Field("mCheckLevel", &GuideObject::mCheckLevel)
                                        .Field("mTyp", &GuideObject::mTyp)
                                        .Done();
    return t;
}

const std::vector<torvex::Ref<GuideObject>>& GuideObject::list() { return Registry(); }

void GuideObject::Awake() {
    // Registered before the call, so Lua code run by CallFunc already finds this anchor in the
    // list.
    Registry().push_back(torvex::Ref<GuideObject>(this));
    if (CheckOut()) CallFunc();
}

void GuideObject::OnDestroy() {
    auto& anchors = Registry();
    // Raw is compared so that this entry is found even if its Ref no longer resolves; other dead
    // entries are swept out too.
    std::erase_if(anchors, [this](const torvex::Ref<GuideObject>& a) { return a.Raw() == this || !a; });
}

bool GuideObject::CheckOut() const {
    if (mCheck.empty()) return true;
    // At level 0 or below the object's own name must equal `mCheck` exactly.
    if (mCheckLevel <= 0) return sceneObject()->name() == mCheck;
    const torvex::Transform* t = transform();
    // Climbs `mCheckLevel` parents and fails if they run out. The ancestor's name need only
    // contain `mCheck`: with level 2 and "Main", a grandparent called "MainPanel" passes.
    for (int32_t i = 0; i < mCheckLevel; ++i) {
        t = t ? t->parent() : nullptr;
        if (!torvex::Alive(t)) return false;
    }
    return t->sceneObject()->name().find(mCheck) != std::string::npos;
}

void GuideObject::CallFunc() {
    const bool found = CallGlobal(mFunc, [&](luart::LuaFunction& fn) {
        fn.Push(transform());
        // The whole list is passed, such as "3,17", not the number that matched.
        fn.Push(mSn);
        luart::PushEnum(fn.CallL(), mTyp);
    });
    if (!found) torvex::Log::Info("找不到" + mFunc, this);
}

void GuideObject::CheckObject(const std::string& sn, GuideType type) {
    if (sn.empty()) return;
    // A copy, because the Lua calls may create or destroy anchors and so change the registry
    // during the loop.
    const std::vector<torvex::Ref<GuideObject>> snapshot = Registry();
    for (const auto& ref : snapshot) {
        GuideObject* anchor = ref.Get();
        if (!anchor || anchor->mTyp != type) continue;
        try {
            // Copied as well, since `mSn` goes when the anchor is destroyed.
            const std::string list = anchor->mSn;
            std::size_t start = 0;
            while (true) {
                const std::size_t comma = list.find(',', start);
                const std::size_t end = comma == std::string::npos ? list.size() : comma;
                // The anchor's own call may destroy it.
                anchor = ref.Get();
                if (!anchor) break;
                // Compares a whole piece: in "3,17" the number 7 matches nothing. Pieces are not
                // trimmed, and a number listed twice calls twice.
                if (list.compare(start, end - start, sn) == 0 && anchor->CheckOut()) anchor->CallFunc();
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } catch (const std::exception& e) {
            // An error ends this anchor's remaining pieces only; the loop goes on with the next
            // anchor.
            torvex::Log::Exception(e, ref.Get());
        }
    }
}

void GuideObject::CheckObject(int32_t sn, GuideType type) { CheckObject(std::to_string(sn), type); }

}  // namespace vask
