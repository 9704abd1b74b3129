#pragma once
// A canvas graphic that draws many independently placed, sized, rotated and tinted quads
// (units) as one mesh with one texture. The unit store's length is its capacity: it grows by
// doubling from 4 and shrinks to the count only when the count falls to half of it or less;
// unit objects are reused (a removed unit moves to the end, a growing count shows the units
// stored there). Each unit's texture rectangle comes from OnGetUV.

#include <memory>
#include <vector>

#include "platform/corelib/Object.h"
#include "platform/corelib/Type.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Vec.h"
#include "platform/engine/ui/Graphic.h"
#include "util/Matrix2D.h"

namespace vask {

class UIMultiGraphic : public torvex::MaskableGraphic {
public:
    // One quad: centre, size, rotation in degrees (positive turns it clockwise on screen), tint.
    struct Unit : corelib::Object {
        torvex::Vec2 pos{0.0f, 0.0f};
        torvex::Vec2 size{16.0f, 16.0f};
        float rotate = 0.0f;
        torvex::Color color{1.0f, 1.0f, 1.0f, 1.0f};

        Unit() = default;
        Unit(torvex::Vec2 p, torvex::Vec2 s, float r, torvex::Color c) : pos(p), size(s), rotate(r), color(c) {}
        static const corelib::Type& StaticType();
        const corelib::Type* GetType() const noexcept override { return &StaticType(); }

        // These only write the fields; the graphic is not marked.
        void SetPos(float x, float y) { pos = {x, y}; }
        void SetSize(float w, float h) { size = {w, h}; }
        void SetColor(float r, float g, float b) { color = {r, g, b, color.a}; }
        void SetColor(float r, float g, float b, float a) { color = {r, g, b, a}; }
        void SetAlpha(float a) { color.a = a; }
    };
    using UnitPtr = std::shared_ptr<Unit>;

    static constexpr int kFirstCapacity = 4;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    int unitCount() const noexcept { return mUnitCount; }
    virtual void SetUnitCount(int value);
    // The store's length (0 without a store).
    int capacity() const noexcept { return static_cast<int>(mUnits.size()); }
    const std::vector<UnitPtr>& units() const noexcept { return mUnits; }
    // The store as serialized (slots may be empty); the count follows at the start.
    void SetUnits(std::vector<UnitPtr> units) { mUnits = std::move(units); }

    // The unit shown at idx, or none outside 0..unitCount-1.
    Unit* GetUnit(int idx) const;
    Unit* operator[](int idx) const { return GetUnit(idx); }

    Unit* AddUnit() { return AddUnit({0, 0}, {0, 0}, {1, 1, 1, 1}, 0.0f); }
    Unit* AddUnit(torvex::Vec2 pos) { return AddUnit(pos, {0, 0}, {1, 1, 1, 1}, 0.0f); }
    Unit* AddUnit(torvex::Vec2 pos, torvex::Vec2 size) { return AddUnit(pos, size, {1, 1, 1, 1}, 0.0f); }
    virtual Unit* AddUnit(torvex::Vec2 pos, torvex::Vec2 size, torvex::Color color, float rotate);
    virtual void RemoveUnit(int idx);
    virtual void ClearUnit();

    // Per-unit setters: addressed by store index (capacity, not count); a bad index or an empty
    // slot is ignored; each marks the vertices dirty.
    void SetUnit(int idx, torvex::Vec2 pos, torvex::Vec2 size, torvex::Color color, float rotate);
    void SetUnit(int idx, torvex::Vec2 pos, torvex::Vec2 size, torvex::Color color);
    void SetUnit(int idx, torvex::Vec2 pos, torvex::Vec2 size, float rotate);
    void SetUnit(int idx, torvex::Vec2 pos, torvex::Vec2 size);
    void SetUnit(int idx, torvex::Vec2 pos, torvex::Color color);
    void SetUnit(int idx, torvex::Vec2 pos, float rotate);
    void SetUnit(int idx, torvex::Vec2 pos);
    void SetUnit(int idx, torvex::Color color);
    void SetUnit(int idx, float rotate);
    void SetUnitPos(int idx, torvex::Vec2 pos);
    void SetUnitSize(int idx, torvex::Vec2 size);
    void SetUnitSize(int idx, torvex::Vec2 size, torvex::Color color);
    void SetUnitSize(int idx, torvex::Vec2 size, float rotate);
    void SetUnitSize(int idx, torvex::Vec2 size, torvex::Color color, float rotate);
    void SetUnitColor(int idx, torvex::Color color);
    void SetUnitColor(int idx, torvex::Color color, float rotate);
    void SetUnitRotate(int idx, float rotate);

    // Getters with the same index test and their defaults.
    torvex::Vec2 GetUnitPos(int idx) const;
    torvex::Vec2 GetUnitScale(int idx) const;
    torvex::Color GetUnitColor(int idx) const;
    float GetUnitRotate(int idx) const;

    // anchorMax := anchorMin; size := the extent of every shown unit's corners.
    void SetNativeSize() override;

    // The start (before the first frame): every stored unit shows. Run by the first update.
    virtual void Start();
    void Update() override;

protected:
    UIMultiGraphic() = default;
    // (uMin, vMin, uMax, vMax) of unit idx.
    virtual torvex::Vec4 OnGetUV(int idx) = 0;
    void OnPopulateMesh(torvex::MeshBuilder& vh) override;

private:
    Unit* Slot(int idx) const;
    template <typename F>
    void Write(int idx, F f);

    std::vector<UnitPtr> mUnits;
    int mUnitCount = 0;
    util::Matrix2D mMatrix;
    bool mStarted = false;
};

}  // namespace vask
