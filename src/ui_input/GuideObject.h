#pragma once
// GuideObject: a tutorial anchor. Live anchors are kept in one registry in creation order; the
// tutorial asks for anchors by serial number and type (CheckObject), and every matching anchor
// calls its Lua function (dotted name `mFunc`, a path of table lookups in the globals) with its
// transform, its whole serial list and its type. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/ScriptComponent.h"

namespace vask {

class GuideObject : public torvex::ScriptComponent {
public:
    enum class GuideType : int32_t { Guide = 0, CityBattle = 1, Battle = 2 };

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    std::string mSn;  // serial numbers, comma-separated (pieces not trimmed)
    std::string mFunc = "GameData.GuideObject";
    std::string mCheck;    // empty: always passes
    int32_t mCheckLevel = 0;  // 0 or less: the own name equals mCheck; n: the n-th ancestor's contains it
    GuideType mTyp = GuideType::Guide;

    // The live anchors, in registration order.
    static const std::vector<torvex::Ref<GuideObject>>& list();

    // Every live anchor of `type` listing `sn` (once per listing) that passes its check calls
    // its function. The walk goes over the registry as it was when the walk began: anchors
    // destroyed meanwhile are skipped, anchors made meanwhile are not visited. A failure of one
    // anchor is logged and the walk goes on. Nothing for an empty `sn`.
    static void CheckObject(const std::string& sn, GuideType type);
    static void CheckObject(int32_t sn, GuideType type);

    bool CheckOut() const;
    // Calls `mFunc` with (transform, mSn, mTyp); logs "找不到<mFunc>" when there is none. A Lua
    // error is raised as luart::LuaException.
    void CallFunc();

    // Joins the registry, then calls when its check passes.
    void Awake() override;
    void OnDestroy() override;
};

const corelib::Type& StaticTypeOf(const GuideObject::GuideType*);

}  // namespace vask
