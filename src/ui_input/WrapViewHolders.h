#pragma once
// List-view holders: the data side of the recycling grid (LuaWrapViewHolder) and of a rotating
// carousel (LuaRotationViewHolder, waiting for a carousel view) forward each question of their
// view to a named method of a Lua-bound component's table. LuaWrapViewExtend adds the holder's
// variables to the grid's Lua class ("UIWrapGrid"). Main thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "lua_components/LuaCmp.h"
#include "platform/engine/ScriptComponent.h"
#include "ui_widgets/IWrapView.h"

namespace luart {
class LuaState;
}

namespace vask {

// The holder's Lua component: set only when it differs from the current one.
class LuaViewHolderBase : public torvex::ScriptComponent {
public:
    LuaCmp* luaCmp() const;
    void SetLuaCmp(LuaCmp* cmp);

    torvex::Ref<LuaCmp> mLuaCmp;
    bool transferView = false;

protected:
    // The component that answers when it lives and `name` is set, else none.
    LuaCmp* Answerer(const std::string& name) const;
};

class LuaWrapViewHolder : public LuaViewHolderBase, public IWrapViewHolder {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // True without an answerer; else the method's boolean (false when the table lacks it).
    bool OnWrapViewInitItem(IWrapView& view, torvex::SceneObject* item, int32_t index) override;
    void OnWrapViewAlignItem(IWrapView& view, int32_t index) override;
    // False without an answerer; else the method's boolean.
    bool OnWrapViewRequestCount(IWrapView& view) override;

    std::string onItemInit = "OnWrapGridInitItem";
    std::string onItemAlign = "OnWrapGridAlignItem";
    std::string onRequestCount = "OnWrapGridRequestCount";

private:
    // A non-boolean answer: false, and one warning per method name.
    bool Answer(const std::optional<bool>& answer, const std::string& method);
    std::vector<std::string> warned_;
};

class LuaRotationViewHolder : public LuaViewHolderBase, public IRotationViewHolder {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    void OnRotationViewInitItem(IRotationView& view, torvex::Transform* item, int32_t index) override;
    void OnRotationViewAlignItem(IRotationView& view, int32_t index) override;
    void OnRotationViewDragStarted(IRotationView& view) override;
    void OnRotationViewDragFinished(IRotationView& view) override;

    std::string onItemInit = "OnRotationViewInitItem";
    std::string onItemAlign = "OnRotationViewAlignItem";
    std::string onDragStarted;
    std::string onDragFinished;
};

class LuaWrapViewExtend {
public:
    // The grid class's variables "items", "luaCmp", "transferView", "onItemInit",
    // "onItemAlign" and "onRequestCount" (the class-open hook "LuaWrapViewExtend.Register").
    static void Register(luart::LuaState& state);
    // The grid's LuaWrapViewHolder: its own, or one taken from or added to its object when it
    // has none; a holder of another kind is logged and refused (throws).
    static LuaWrapViewHolder& AssureHolder(IWrapView& grid);
};

// The Lua classes "LuaWrapViewHolder" and "LuaRotationViewHolder".
void BindViewHolders(luart::LuaState& state);

}  // namespace vask
