/*
 * Draws many tinted, rotated quads as a single graphic from a growable list of units. Slots below
 * mUnitCount are shown, while slots above it are spare and may hold old units for reuse or be
 * empty. Adding, removing and editing units mark the vertices dirty, and OnPopulateMesh later
 * turns each shown unit into four vertices. The first Update runs Start once, which shows every
 * slot that exists at that time. Drawing and SetNativeSize share one scratch matrix and must build
 * it alike.
 */
#include "ui_widgets/UIMultiGraphic.h"

#include <algorithm>

#include "platform/engine/RectTransform.h"
#include "platform/engine/ui/MeshBuilder.h"

namespace vask {

using torvex::Color;
using torvex::Vec2;

namespace {
// The unit corner square, in drawing order: BL, TL, TR, BR.
constexpr Vec2 kCorners[4] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
}  // namespace

const corelib::Type& UIMultiGraphic::Unit::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<Unit>("UIMultiGraphic.Unit", "Vask")
                                        .Constructor<>()
                                        .Field("pos", &Unit::pos)
                                        .Field("size", &Unit::size)
                                        .Field("rotate", &Unit::rotate)
                                        .Field("color", &Unit::color)
                                        .Done();
    return t;
}

const corelib::Type& UIMultiGraphic::StaticType() {
    static const corelib::Type& t = []() -> const corelib::Type& {
        auto b = corelib::Type::Register<UIMultiGraphic>("UIMultiGraphic", "Vask");
        b.Base<torvex::MaskableGraphic>();
        // Refers to a static type object, so the getter kept by the registration may go on using
        // it after this lambda returns.
        const corelib::Type& item = Unit::StaticType();
        b.Field(
            "mUnits", item.MakeArrayType(), false,
            [&item](const corelib::Value& self) {
                std::vector<corelib::Value> items;
                for (const auto& u : self.As<std::shared_ptr<UIMultiGraphic>>()->mUnits)
                    items.push_back(u ? corelib::Value::FromObject(u) : corelib::Value());
                return corelib::Value::MakeArray(item, std::move(items));
            },
            [](corelib::Value& self, const corelib::Value& v) {
                auto& units = self.As<std::shared_ptr<UIMultiGraphic>>()->mUnits;
                // The old units go first, so a value that is not an array leaves the list empty.
                // mUnitCount is not touched here; Start sets it from the new capacity.
                units.clear();
                if (v.Kind() == corelib::ValueKind::Array)
                    for (const auto& entry : v.AsArray()->items)
                        units.push_back(std::dynamic_pointer_cast<Unit>(entry.RawObject()));
            });
        return b.Done();
    }();
    return t;
}

// Bounded by the capacity and not by the shown count, so spare slots can be reached too; GetUnit
// adds the stricter bound. May return null for an empty slot.
UIMultiGraphic::Unit* UIMultiGraphic::Slot(int idx) const {
    if (idx < 0 || idx >= capacity()) return nullptr;
    return mUnits[static_cast<std::size_t>(idx)].get();
}

UIMultiGraphic::Unit* UIMultiGraphic::GetUnit(int idx) const {
    return idx >= 0 && idx < mUnitCount ? Slot(idx) : nullptr;
}

void UIMultiGraphic::SetUnitCount(int value) {
    if (value == mUnitCount) return;
    if (value <= 0) {
        // The slots and their units stay for reuse.
        mUnitCount = 0;
        return;
    }
    const int old = capacity();
    // Storage shrinks only when at most half is wanted. With capacity 8, a count of 5 keeps 8
    // slots, 4 cuts them to 4 and 9 grows them to 9. Cutting drops the list's hold on the units,
    // so raw pointers obtained from GetUnit or AddUnit may dangle.
    if (old < value || value <= old / 2) mUnits.resize(static_cast<std::size_t>(value));
    // Only slots that did not exist before get a new unit.
    for (int i = old; i < value; ++i) mUnits[static_cast<std::size_t>(i)] = std::make_shared<Unit>();
    mUnitCount = value;
}

UIMultiGraphic::Unit* UIMultiGraphic::AddUnit(Vec2 pos, Vec2 size, Color color, float rotate) {
    if (mUnits.empty()) {
        mUnits.resize(kFirstCapacity);
        mUnitCount = 0;
    } else if (mUnitCount + 1 >= capacity()) {
        mUnits.resize(mUnits.size() * 2);
    }
    UnitPtr& slot = mUnits[static_cast<std::size_t>(mUnitCount)];
    // A spare unit is overwritten in place, so a pointer kept from before its removal now sees the
    // new unit's values.
    if (slot) slot->pos = pos, slot->size = size, slot->rotate = rotate, slot->color = color;
    else slot = std::make_shared<Unit>(pos, size, rotate, color);
    // Growing the list moves only the shared pointers, not the units, so this address survives
    // later growth.
    Unit* added = slot.get();
    ++mUnitCount;
    SetVerticesDirty();
    return added;
}

// Units after idx move down by one, keeping the drawing order but changing their indices. Removing
// index 1 from A, B, C, D leaves A, C, D shown and B in the spare slot 3.
void UIMultiGraphic::RemoveUnit(int idx) {
    if (idx < 0 || mUnits.empty() || idx >= mUnitCount) return;
    if (idx < mUnitCount - 1) {
        // The removed object goes to the last shown slot, where a growing count reuses it.
        UnitPtr removed = std::move(mUnits[static_cast<std::size_t>(idx)]);
        std::move(mUnits.begin() + idx + 1, mUnits.begin() + mUnitCount, mUnits.begin() + idx);
        mUnits[static_cast<std::size_t>(mUnitCount - 1)] = std::move(removed);
    }
    --mUnitCount;
    SetVerticesDirty();
}

void UIMultiGraphic::ClearUnit() {
    // Units are kept, and AddUnit refills them from slot 0.
    mUnitCount = 0;
    SetVerticesDirty();
}

// Common path of the setters: an index outside the capacity or an empty slot is ignored without
// marking the graphic. A spare unit can be written too, and its values last until AddUnit
// overwrites them.
template <typename F>
void UIMultiGraphic::Write(int idx, F f) {
    Unit* u = Slot(idx);
    if (!u) return;
    f(*u);
    SetVerticesDirty();
}

// In this family the argument types choose which fields change; fields not passed keep their
// values.
void UIMultiGraphic::SetUnit(int idx, Vec2 pos, Vec2 size, Color color, float rotate) {
    Write(idx, [&](Unit& u) { u.pos = pos, u.size = size, u.color = color, u.rotate = rotate; });
}
void UIMultiGraphic::SetUnit(int idx, Vec2 pos, Vec2 size, Color color) {
    Write(idx, [&](Unit& u) { u.pos = pos, u.size = size, u.color = color; });
}
void UIMultiGraphic::SetUnit(int idx, Vec2 pos, Vec2 size, float rotate) {
    Write(idx, [&](Unit& u) { u.pos = pos, u.size = size, u.rotate = rotate; });
}
void UIMultiGraphic::SetUnit(int idx, Vec2 pos, Vec2 size) {
    Write(idx, [&](Unit& u) { u.pos = pos, u.size = size; });
}
void UIMultiGraphic::SetUnit(int idx, Vec2 pos, Color color) {
    Write(idx, [&](Unit& u) { u.pos = pos, u.color = color; });
}
void UIMultiGraphic::SetUnit(int idx, Vec2 pos, float rotate) {
    Write(idx, [&](Unit& u) { u.pos = pos, u.rotate = rotate; });
}
void UIMultiGraphic::SetUnit(int idx, Vec2 pos) {
    Write(idx, [&](Unit& u) { u.pos = pos; });
}
void UIMultiGraphic::SetUnit(int idx, Color color) {
    Write(idx, [&](Unit& u) { u.color = color; });
}
void UIMultiGraphic::SetUnit(int idx, float rotate) {
    Write(idx, [&](Unit& u) { u.rotate = rotate; });
}
void UIMultiGraphic::SetUnitPos(int idx, Vec2 pos) { SetUnit(idx, pos); }
void UIMultiGraphic::SetUnitSize(int idx, Vec2 size) {
    Write(idx, [&](Unit& u) { u.size = size; });
}
void UIMultiGraphic::SetUnitSize(int idx, Vec2 size, Color color) {
    Write(idx, [&](Unit& u) { u.size = size, u.color = color; });
}
void UIMultiGraphic::SetUnitSize(int idx, Vec2 size, float rotate) {
    Write(idx, [&](Unit& u) { u.size = size, u.rotate = rotate; });
}
void UIMultiGraphic::SetUnitSize(int idx, Vec2 size, Color color, float rotate) {
    Write(idx, [&](Unit& u) { u.size = size, u.color = color, u.rotate = rotate; });
}
void UIMultiGraphic::SetUnitColor(int idx, Color color) { SetUnit(idx, color); }
void UIMultiGraphic::SetUnitColor(int idx, Color color, float rotate) {
    Write(idx, [&](Unit& u) { u.color = color, u.rotate = rotate; });
}
void UIMultiGraphic::SetUnitRotate(int idx, float rotate) { SetUnit(idx, rotate); }

Vec2 UIMultiGraphic::GetUnitPos(int idx) const {
    const Unit* u = Slot(idx);
    return u ? u->pos : Vec2{0, 0};
}
// Returns the unit's size under another name.
Vec2 UIMultiGraphic::GetUnitScale(int idx) const {
    const Unit* u = Slot(idx);
    return u ? u->size : Vec2{0, 0};
}
Color UIMultiGraphic::GetUnitColor(int idx) const {
    const Unit* u = Slot(idx);
    // Opaque white, the neutral factor of the tint product, stands in for a missing unit.
    return u ? u->color : Color{1, 1, 1, 1};
}
float UIMultiGraphic::GetUnitRotate(int idx) const {
    const Unit* u = Slot(idx);
    return u ? u->rotate : 0.0f;
}

void UIMultiGraphic::Start() { SetUnitCount(capacity()); }

void UIMultiGraphic::Update() {
    if (mStarted) return;
    // Set before the call, so Start runs from here only once.
    mStarted = true;
    Start();
}

void UIMultiGraphic::OnPopulateMesh(torvex::MeshBuilder& vh) {
    vh.Clear();
    if (mUnitCount <= 0) return;
    const Color gc = color();
    // The capacity is tested too, because loading stored units replaces the list without adjusting
    // mUnitCount.
    for (int idx = 0; idx < mUnitCount && idx < capacity(); ++idx) {
        const Unit* u = mUnits[static_cast<std::size_t>(idx)].get();
        if (!u) continue;
        // The unit square spans -0.5 to 0.5, so pos is the centre and size the full extent: pos
        // (10, 20) and size (4, 2) without rotation give corners from (8, 19) to (12, 21). The
        // negated angle must match SetNativeSize.
        mMatrix.SetTRS(u->pos, -u->rotate, u->size);
        const torvex::Rgba8 tint(Color{gc.r * u->color.r, gc.g * u->color.g, gc.b * u->color.b, gc.a * u->color.a});
        const torvex::Vec4 uv = OnGetUV(idx);
        // Taken from the builder and not from idx * 4, because skipped empty slots add no
        // vertices. If slot 1 is empty, the unit in slot 2 starts at vertex 4.
        const int b = vh.currentVertCount();
        const Vec2 p0 = mMatrix.MultiplyPoint2x3(kCorners[0]);
        const Vec2 p1 = mMatrix.MultiplyPoint2x3(kCorners[1]);
        const Vec2 p2 = mMatrix.MultiplyPoint2x3(kCorners[2]);
        const Vec2 p3 = mMatrix.MultiplyPoint2x3(kCorners[3]);
        // OnGetUV packs a rectangle: x and y belong to the bottom-left corner, z and w to the
        // top-right.
        vh.AddVert({p0.x, p0.y, 0}, tint, {uv.x, uv.y});
        vh.AddVert({p1.x, p1.y, 0}, tint, {uv.x, uv.w});
        vh.AddVert({p2.x, p2.y, 0}, tint, {uv.z, uv.w});
        vh.AddVert({p3.x, p3.y, 0}, tint, {uv.z, uv.y});
        vh.AddTriangle(b, b + 1, b + 2);
        // Both triangles share the diagonal from bottom-left to top-right and run in the same
        // direction.
        vh.AddTriangle(b + 2, b + 3, b);
    }
}

void UIMultiGraphic::SetNativeSize() {
    if (mUnitCount <= 0) return;
    bool first = true;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int idx = 0; idx < mUnitCount && idx < capacity(); ++idx) {
        const Unit* u = mUnits[static_cast<std::size_t>(idx)].get();
        if (!u) continue;
        mMatrix.SetTRS(u->pos, -u->rotate, u->size);
        for (const Vec2& c : kCorners) {
            const Vec2 p = mMatrix.MultiplyPoint2x3(c);
            // Seeding from the first corner keeps the origin out of the box when no unit covers
            // it.
            if (first) {
                minX = maxX = p.x;
                minY = maxY = p.y;
                first = false;
            }
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    }
    torvex::RectTransform* rt = rectTransform();
    // If first is still true, all shown slots were empty and the rectangle keeps its size.
    if (!rt || first) return;
    rt->SetAnchorMax(rt->anchorMin());
    // Only the extent is applied; units are not recentred. Two 10 by 10 units at x = 0 and x = 20
    // span -5 to 25, giving a size of 30 by 10.
    rt->SetSizeDelta({maxX - minX, maxY - minY});
}

}  // namespace vask
